// One client handler, as the server runs it on its network loop, over a
// started board on which the client holds side 0 with two bases: the bytes
// come on a real loopback command connection, and every "key" and "mouse"
// they make is applied to the board with the floating-point traps on, as in
// the server. The handler must end when the input ends, free its slot and
// leave the board's numbers in the ranges the rules allow; a trap in the
// rules is a finding.

#include "common/connection.h"
#include "common/error_box.h"
#include "fuzz/fuzz_support.h"
#include "server/server.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

class Quiet_view : public hexmarch::Server_view {
public:
    void show_player_count(int) override {}
    void show_side_out(int) override {}
    void show_winner(int, const std::string&, bool) override {}
};

struct Fixture {
    hexmarch::fuzz::Seeded_random random{20240601};
    Quiet_view view;
    std::unique_ptr<hexmarch::Server> server;
    // The started board, restored before each input (generating it each
    // time would cost more than the commands).
    std::array<hexmarch::Cell, hexmarch::cell_count> started;

    Fixture()
    {
        // The failures peers cause are expected; one of the rules is not.
        hexmarch::install_error_box("fuzz", [](const std::string&, const std::string& text) {
            if (text.find("Exception thrown from") != std::string::npos)
                std::abort();
        });
        // No clock: the target is the only client, and back connections
        // that are never answered give up soon.
        server = std::make_unique<hexmarch::Server>(
            random, hexmarch::Server_settings{.port = 0, .run_update_loop = false, .write_timeout_ms = 200,
                                              .leave_pause_ms = 0});
        if (!server->open(view))
            std::abort();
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

bool slot_free(hexmarch::Server& server)
{
    return server.inspect([](hexmarch::Board&, const auto& slots) { return !slots[0].in_use && !slots[0].counted; });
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
        Connection client;
        try {
            client = Connection::connect("127.0.0.1", f.server->port());
        } catch (...) {
            return 0;  // the loopback had no port free for a moment
        }
        std::thread feeder([&] {
            if (size > 0)
                client.write_all(data, size);
            // The end of the input; what the server answers is read and dropped.
            client.shut_down();
        });
        feeder.join();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!slot_free(*f.server)) {
            if (std::chrono::steady_clock::now() > give_up)
                std::abort();  // the handler outlived its input
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    f.server->inspect([](Board& board, const auto&) {
        for (const Cell& cell : board.cells)
            if (!(cell.height >= -100 && cell.height <= 100) || !(cell.troops <= 100) ||
                !(cell.base_size >= 0 && cell.base_size <= 100) || cell.owner < -1 || cell.owner >= sides)
                std::abort();
        return 0;
    });
    return 0;
}
