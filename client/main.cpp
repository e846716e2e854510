#include <cstdio>

int main()
{
    std::puts("hexmarch: not built yet");
    return 0;
}
