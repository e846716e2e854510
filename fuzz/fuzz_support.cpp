#include "fuzz/fuzz_support.h"

#include "common/error_box.h"

#include <cfenv>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace hexmarch::fuzz {

Fed_connection::Fed_connection(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    reading_end = ends[0];
    feeding_end = ends[1];
    // A thread of its own, so that an input larger than the socket's buffer
    // still arrives whole while the reader takes it.
    feeder = std::thread([this, data, size] {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(feeding_end, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;  // the reader has gone
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(feeding_end, SHUT_WR);
    });
}

Fed_connection::~Fed_connection()
{
    // A reader that stopped early must not leave the feeder waiting for room.
    ::shutdown(feeding_end, SHUT_RDWR);
    if (reading_end >= 0)
        ::shutdown(reading_end, SHUT_RDWR);
    feeder.join();
    ::close(feeding_end);
    if (reading_end >= 0)
        ::close(reading_end);
}

int Fed_connection::take_reading_end()
{
    const int end = reading_end;
    reading_end = -1;
    return end;
}

int Seeded_random::draw()
{
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

Fp_traps_on::Fp_traps_on()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
}

Fp_traps_on::~Fp_traps_on()
{
    fedisableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
}

void silence_error_boxes()
{
    install_error_box("fuzz", [](const std::string&, const std::string&) {});
}

}  // namespace hexmarch::fuzz
