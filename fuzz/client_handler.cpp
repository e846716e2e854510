// One client handler's command loop, as the server runs it, over a started
// board on which the client holds side 0 with two bases: every "key" and
// "mouse" that the bytes make is applied to the board under the game lock,
// with the floating-point traps on as in the server. The handler must end
// when the input ends, free its slot and leave the board's numbers in the
// ranges the rules allow.

#include "common/socket.h"
#include "fuzz/fuzz_support.h"
#include "server/client_handler.h"
#include "server/server.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Fixture {
    hexmarch::fuzz::Seeded_random random{20240601};
    std::unique_ptr<hexmarch::Server> server;
    // The started board, restored before each input (generating it each
    // time would cost more than the commands).
    std::array<hexmarch::Cell, hexmarch::cell_count> started;

    Fixture()
    {
        hexmarch::fuzz::silence_error_boxes();
        // Never opened: no listener, no clock; the target is the only client.
        server = std::make_unique<hexmarch::Server>(
            random, hexmarch::Server_settings{.port = 0, .run_update_loop = false, .leave_pause_ms = 0});
        server->inspect([this](hexmarch::Board& board, const auto&) {
            board.initialise(true, true, true, false);
            board.place_bases(0, 2, true);
            board.place_bases(3, 2, true);
            started = board.cells;
            return 0;
        });
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace hexmarch;
    Fixture& f = fixture();
    f.random = fuzz::Seeded_random(20240601);
    f.server->inspect([&f](Board& board, const auto&) {
        board.cells = f.started;
        return 0;
    });
    {
        fuzz::Fed_connection fed(data, size);
        if (!fed.connected())
            return 0;
        fuzz::Fp_traps_on traps;
        auto command = std::make_shared<Socket>(-1);
        command->attach(fed.take_reading_end());
        Client_handler handler(*f.server, 0, std::move(command));
        try {
            handler.run();
        } catch (...) {
            // A failed back connection ends the handler like a failed read.
        }
    }
    f.server->inspect([](Board& board, const auto& slots) {
        if (slots[0].in_use || slots[0].counted)
            std::abort();
        for (const Cell& cell : board.cells)
            if (!(cell.height >= -100 && cell.height <= 100) || !(cell.troops <= 100) ||
                !(cell.base_size >= 0 && cell.base_size <= 100) || cell.owner < -1 || cell.owner >= sides)
                std::abort();
        return 0;
    });
    return 0;
}
