#pragma once
// An in-process server on a port the system chooses, with forced random
// draws, no clock of its own (the tests drive update_pass with a fake
// clock), a recorder of what it shows and of its error boxes.

#include "common/error_box.h"
#include "game/random.h"
#include "server/server.h"
#include "tests/support/scripted_client.h"
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace hexmarch::testing {

// Repeatable draws for a game that starts (every start of a test sees the
// same sequence of boards).
class Seeded_random : public Random_source {
public:
    explicit Seeded_random(unsigned seed = 20240601) : generator(seed) {}
    int draw() override { return static_cast<int>(generator() % (max_draw + 1)); }

private:
    std::mt19937 generator;
};

// Draws from whichever source it was last told to use.
class Switchable_random : public Random_source {
public:
    explicit Switchable_random(Random_source& first) : current(&first) {}
    void use(Random_source& source) { current = &source; }
    int draw() override { return current->draw(); }

private:
    Random_source* current;
};

class Recording_view : public Server_view {
public:
    void show_player_count(int count) override
    {
        std::lock_guard guard(lock);
        shown.push_back(count);
        changed.notify_all();
    }
    // True once the last count shown is count.
    bool shows(int count, std::chrono::milliseconds timeout = patience)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, timeout, [&] { return !shown.empty() && shown.back() == count; });
    }
    std::vector<int> history()
    {
        std::lock_guard guard(lock);
        return shown;
    }
    void show_side_out(int side) override { note_end("out " + std::to_string(side)); }
    void show_winner(int side, const std::string& name, bool at_time_limit) override
    {
        note_end("winner " + std::to_string(side) + " " + name + (at_time_limit ? " at the time limit" : ""));
    }
    // "out SIDE" and "winner SIDE NAME" (with " at the time limit"), in the order shown.
    std::vector<std::string> end_lines()
    {
        std::lock_guard guard(lock);
        return ends;
    }

private:
    void note_end(std::string line)
    {
        std::lock_guard guard(lock);
        ends.push_back(std::move(line));
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> shown;
    std::vector<std::string> ends;
};

// Catches the error boxes of the whole process while it lives.
class Error_box_recorder {
public:
    Error_box_recorder()
    {
        install_error_box(server_error_caption, [this](const std::string&, const std::string& text) {
            std::lock_guard guard(lock);
            texts.push_back(text);
            shown.notify_all();
        });
    }
    ~Error_box_recorder() { install_error_box(server_error_caption, {}); }

    // True once a box whose text contains part has been shown.
    bool saw(const std::string& part, std::chrono::milliseconds timeout = patience)
    {
        std::unique_lock guard(lock);
        return shown.wait_for(guard, timeout, [&] {
            for (const auto& text : texts)
                if (text.find(part) != std::string::npos)
                    return true;
            return false;
        });
    }
    std::vector<std::string> all()
    {
        std::lock_guard guard(lock);
        return texts;
    }

private:
    std::mutex lock;
    std::condition_variable shown;
    std::vector<std::string> texts;
};

// Waits until the server counts that many players.
inline bool counts(Server& server, int players)
{
    return eventually([&] { return server.player_count() == players; });
}

class Server_test : public ::testing::Test {
protected:
    Server_test() : server(std::make_unique<Server>(random, Server_settings{.port = 0, .run_update_loop = false}))
    {
        server->open(view);
    }

    std::int32_t port() const { return server->port(); }

    // A client that has joined: it holds a slot and its back connection is open.
    // It has joined once the server has recorded its back connection, which
    // comes a moment after the client accepted it.
    std::unique_ptr<Scripted_client> joined_client(int expected_slot)
    {
        auto client = std::make_unique<Scripted_client>(port());
        EXPECT_EQ(client->join(), expected_slot);
        EXPECT_TRUE(eventually([&] {
            return server->inspect([&](Board&, const auto& table) { return table[expected_slot].counted; });
        }));
        return client;
    }

    // Waits until the slot's client handler has ended (the slot is free).
    bool slot_freed(int slot)
    {
        return eventually([&] { return server->inspect([&](Board&, const auto& table) { return !table[slot].in_use; }); });
    }

    // A tick of the fake clock: the first pass sets the clock's start.
    void tick()
    {
        if (!clock_started) {
            clock_started = true;
            EXPECT_EQ(server->update_pass(now_ms), tick_period_ms);
        }
        now_ms += tick_period_ms;
        EXPECT_EQ(server->update_pass(now_ms), 0u);
    }

    Error_box_recorder boxes;
    Seeded_random seeded;
    // Every draw 32767: the whole board around every base candidate is deep
    // water, so no base can be placed.
    Scripted_random all_water{{max_draw}};
    Switchable_random random{seeded};
    Recording_view view;
    std::unique_ptr<Server> server;
    std::uint32_t now_ms = 1000;
    bool clock_started = false;
};

}  // namespace hexmarch::testing
