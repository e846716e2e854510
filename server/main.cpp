#include <cstdio>

int main()
{
    std::puts("hexmarch-server: not built yet");
    return 0;
}
