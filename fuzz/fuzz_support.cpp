#include "fuzz/fuzz_support.h"

#include "common/error_box.h"
#include "common/exception.h"

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace hexmarch::fuzz {

namespace {

Listener& loopback_listener()
{
    static Listener listener(0);
    return listener;
}

}  // namespace

Fed_connection::Fed_connection(const std::uint8_t* data, std::size_t size)
{
    Listener& listener = loopback_listener();
    // A loopback connect can fail for a moment on a loaded machine (ports
    // still held by the inputs before): it is tried again for a while, and
    // then the input is skipped with a note, as the failure is not the
    // target's.
    constexpr int attempts = 100;
    for (int attempt = 1;; ++attempt) {
        try {
            reading_end = Connection::connect("127.0.0.1", listener.port());
            break;
        } catch (const Exception& error) {
            if (attempt == attempts) {
                std::fprintf(stderr, "fuzz: loopback connect failed %d times, input skipped: %s\n", attempts,
                             error.report().c_str());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Only this connection's far end: an input can make the code under
    // test connect to this listener too (a back connection to the port it
    // names), and feeding that one would leave the reader waiting for ever.
    for (;;) {
        feeding_end = listener.accept();
        if (feeding_end.peer_port() == reading_end.local_port())
            break;
        feeding_end.shut_down();
    }
    // A thread of its own, so that an input larger than the connection's
    // buffers still arrives whole while the reader takes it.
    feeder = std::thread([this, data, size] {
        if (size > 0)
            feeding_end.write_all(data, size);
        feeding_end.shut_down();  // the end of the input
    });
}

Fed_connection::~Fed_connection()
{
    if (!connected())
        return;
    // A reader that stopped early must not leave the feeder waiting for room.
    feeding_end.shut_down();
    feeder.join();
}

bool Fed_connection::connected() const { return feeder.joinable(); }

Connection Fed_connection::take_reading_end() { return std::move(reading_end); }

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
