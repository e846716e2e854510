#pragma once
// For the benchmarks: a client on loopback that has joined a server and
// decodes its back connection on a thread of its own as soon as bytes come,
// counting whole messages and keeping the last one; a server of six such
// clients and its silent view; a seeded random source.
//
// Threads: the bench thread makes, asks and drops a client; its reader
// thread only decodes and wakes waiters.

#include "common/socket.h"
#include "game/random.h"
#include "protocol/board_message_decoder.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "server/server.h"
#include "server/server_view.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace hexmarch::bench {

class Seeded_random : public Random_source {
public:
    int draw() override { return static_cast<int>(generator() % (max_draw + 1)); }

private:
    std::mt19937 generator{7};
};

class Silent_view : public Server_view {
public:
    void show_player_count(int) override {}
    void show_side_out(int) override {}
    void show_winner(int, const std::string&, bool) override {}
};

class Joined_client {
public:
    // on_message runs on the reader thread for each whole message, before
    // the count moves on; it is given the client's slot.
    using Watcher = std::function<void(std::int32_t slot, const protocol::Board_message&)>;

    // compact: asks for the compact form and reads it.
    explicit Joined_client(std::int32_t port, Watcher on_message = {}, bool no_delay = false, bool compact = false)
        : watcher(std::move(on_message)), compact_boards(compact)
    {
        command.connect_to("127.0.0.1", port);
        command.connection().set_no_delay(no_delay);
        if (compact)
            command << protocol::encode_compact_boards();
        command << protocol::encode_connect("bench", back.local_port());
        std::string granted;
        if (compact && !(command >> granted))
            throw std::runtime_error("no reply to connect");
        if (!(command >> slot))
            throw std::runtime_error("no reply to connect");
        back.listen_and_accept();
        reader = std::thread([this] { read_back_connection(); });
    }
    ~Joined_client()
    {
        back.shut_down();
        reader.join();
    }
    Joined_client(const Joined_client&) = delete;
    Joined_client& operator=(const Joined_client&) = delete;

    std::int32_t slot = -1;
    Socket command{-1};

    std::uint64_t messages() const { return whole_messages.load(); }
    std::uint64_t bytes() const { return bytes_read.load(); }
    // Spins until at least count messages have come; a busy wait, so that
    // the time it ends is the time the last byte was decoded.
    void spin_until(std::uint64_t count) const
    {
        while (whole_messages.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
    }

private:
    void read_back_connection()
    {
        protocol::Board_message_decoder decoder;
        if (compact_boards)
            decoder.use_compact();
        std::vector<char> block(1 << 16);
        for (;;) {
            const long got = back.connection().read_some(block.data(), static_cast<long>(block.size()));
            if (got <= 0)
                return;
            bytes_read.fetch_add(static_cast<std::uint64_t>(got));
            std::string_view bytes(block.data(), static_cast<std::size_t>(got));
            while (!bytes.empty()) {
                const protocol::Decode_result result = decoder.decode(bytes);
                bytes.remove_prefix(result.consumed);
                if (result.status == protocol::Decode_status::malformed)
                    return;
                if (result.status == protocol::Decode_status::message) {
                    if (watcher)
                        watcher(slot, decoder.message());
                    whole_messages.fetch_add(1, std::memory_order_release);
                }
            }
        }
    }

    Watcher watcher;
    bool compact_boards;
    Socket back{0};
    std::atomic<std::uint64_t> whole_messages{0};
    std::atomic<std::uint64_t> bytes_read{0};
    std::thread reader;
};

}  // namespace hexmarch::bench
