#pragma once
// Our client in a test, with the doubles that record what it asks of its
// window and the boxes it shows: it joins a server (by default the test
// network's "server" on the game's port) and is ended with the test.
// The test's thread calls it; the client's own threads write the board.

#include "client/client.h"
#include "game/board.h"
#include "tests/support/scripted_client.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace hexmarch::testing {

// Our client, with the doubles that record what it asks of its window.
struct Player {
    explicit Player(std::int32_t server_port = protocol::game_port, const std::string& host = "server")
        : client(server_port)
    {
        client.server_host = host;
        client.window = &window;
        client.board_window = &drawn;
    }
    ~Player() { client.end_server_link(); }

    // Joins, retrying while the server's program is still starting.
    void join(std::chrono::seconds starting = std::chrono::seconds(10))
    {
        const auto give_up = std::chrono::steady_clock::now() + starting;
        for (;;) {
            try {
                client.start_server_link();
                break;
            } catch (const Sock_exception&) {
                ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the server never listened";
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        ASSERT_TRUE(eventually([&] { return client.side_known(); }));
    }

    // The centre of this player's base once a board has come.
    std::optional<Point> own_base() const
    {
        std::lock_guard guard(client.board.cells_lock);
        for (const Cell& c : client.board.cells)
            if (c.is_base == 1 && c.owner == client.board.own_side)
                return c.centre();
        return std::nullopt;
    }

    bool vector_east_at(Point centre) const
    {
        std::lock_guard guard(client.board.cells_lock);
        for (const Cell& c : client.board.cells)
            if (c.centre() == centre)
                return c.vectors[0];
        return false;
    }

    Box_recorder boxes;
    Recording_client_window window;
    Client client;
    Recording_board_window drawn{client.board};
};

}  // namespace hexmarch::testing
