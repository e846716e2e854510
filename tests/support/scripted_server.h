#pragma once
// Test doubles around a Client: a server played by the test over real
// loopback Sockets, a window that records what the server link asks of it,
// a board window that records every cell drawn, and an error-box recorder.
// Header-only, shared by the client's tests, its window's and the look tests.

#include "common/error_box.h"
#include "common/socket.h"
#include "client/board_window.h"
#include "client/client_window.h"
#include "game/board.h"
#include "game/cell.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {

inline constexpr auto generous = std::chrono::seconds(10);

// Waits, polling, until ready() holds; false after the timeout.
inline bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds timeout = generous)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The server side of one client: the command connection it accepts and the
// back connection it opens.
class Scripted_server {
public:
    // Listening from construction on, so the client's connect cannot be
    // refused while the test has not reached accept yet.
    Scripted_server() = default;

    std::int32_t port() const { return command.local_port(); }

    void accept_client() { command.listen_and_accept(); }

    // The next word on the command connection ("" when the stream failed).
    std::string word()
    {
        std::string w;
        if (!(command >> w))
            return {};
        return w;
    }

    // The next command line, its fields rejoined by single blanks and ended
    // by a line feed, as our client writes it.
    std::string command_line()
    {
        std::string w = word();
        if (w.empty())
            return {};
        std::string line = w;
        int fields = 0;
        if (w == protocol::mouse_word || w == protocol::key_word)
            fields = 3;
        else if (w == protocol::connect_word)
            fields = 2;
        for (int i = 0; i < fields; ++i)
            line += " " + word();
        return line + "\n";
    }

    // Reads "connect NAME PORT", answers with side and connects back to the
    // client's address at the announced port, as a server that knows no
    // extension does: words before "connect" are skipped. Returns the
    // announced port.
    std::int32_t answer_connect(std::int32_t side, std::string* name = nullptr)
    {
        std::string first = word();
        while (!first.empty() && first != protocol::connect_word)
            first = word();
        EXPECT_EQ(first, protocol::connect_word);
        const std::string announced = word();
        if (name != nullptr)
            *name = announced;
        std::int32_t back_port = 0;
        command >> back_port;
        command << protocol::encode_connect_reply(side);
        back.connect_to(command.peer_address().c_str(), back_port);
        return back_port;
    }

    // As our server answers a client that asked for one connection: the
    // request, "connect NAME", then at once "on-this-connection SIDE"; the
    // boards follow on the command connection. Returns the name.
    std::string answer_connect_here(std::int32_t side)
    {
        EXPECT_EQ(word(), protocol::one_connection_word);
        EXPECT_EQ(word(), protocol::compact_boards_word);
        EXPECT_EQ(word(), protocol::seat_wanted_word);
        EXPECT_EQ(word(), protocol::connect_word);
        const std::string name = word();
        command << protocol::encode_on_this_connection(side);
        boards = &command;
        return name;
    }

    // Words and board payloads on the back connection, or on the command
    // connection once answer_connect_here has run.
    void send(const std::string& text) { *boards << text.c_str(); }
    void send_board(const Board& board) { send_whole(board.encode_board()); }
    void send_changes(const Board& board) { send_whole(board.encode_changes()); }
    void send_whole(const std::string& message)
    {
        boards->write_binary(message.data(), static_cast<std::int32_t>(message.size()));
    }

    // True when the command connection ends with nothing (more) on it.
    bool command_ends_silently()
    {
        char byte;
        return command.connection().read_some(&byte, 1) == 0;
    }

    Socket command{0};
    Socket back{-1};
    Socket* boards = &back;
};

// Records the server link's requests to the window.
class Recording_client_window : public Client_window {
public:
    void post_connect() override
    {
        std::lock_guard guard(lock);
        ++connects;
    }
    void post_repaint() override
    {
        std::lock_guard guard(lock);
        ++repaints;
    }
    int connect_posts() const
    {
        std::lock_guard guard(lock);
        return connects;
    }
    int repaint_posts() const
    {
        std::lock_guard guard(lock);
        return repaints;
    }

private:
    mutable std::mutex lock;
    int connects = 0;
    int repaints = 0;
};

// Records every cell drawn, as it was when drawn, and how many passes drew
// them (one per message).
class Recording_board_window : public Board_window {
public:
    explicit Recording_board_window(const Board& board) : board(board) {}

    struct Drawn {
        int column;
        int row;
        double troops;
        double height;
        std::int32_t owner;
        bool explored;
        std::int32_t own_side;
    };

    void draw_cells(std::span<const Cell* const> cells) override
    {
        std::lock_guard cells_guard(board.cells_lock);
        std::lock_guard guard(lock);
        for (const Cell* cell : cells)
            drawn.push_back({cell->column, cell->row, cell->troops, cell->height, cell->owner, cell->explored,
                             board.own_side});
        ++passes;
    }

    std::vector<Drawn> cells() const
    {
        std::lock_guard guard(lock);
        return drawn;
    }
    std::size_t count() const
    {
        std::lock_guard guard(lock);
        return drawn.size();
    }
    int pass_count() const
    {
        std::lock_guard guard(lock);
        return passes;
    }

private:
    const Board& board;
    mutable std::mutex lock;
    std::vector<Drawn> drawn;
    int passes = 0;
};

// Collects the error boxes shown while it lives.
class Box_recorder {
public:
    Box_recorder()
    {
        install_error_box(client_error_caption, [this](const std::string& caption, const std::string& text) {
            std::lock_guard guard(lock);
            boxes.push_back(caption + "|" + text);
        });
    }
    ~Box_recorder() { install_error_box(server_error_caption, nullptr); }
    std::vector<std::string> shown() const
    {
        std::lock_guard guard(lock);
        return boxes;
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> boxes;
};

}  // namespace hexmarch::testing
