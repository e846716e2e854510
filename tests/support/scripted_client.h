#pragma once
// The client's side of the game protocol, scripted by a test, over the real
// Socket class: a command connection to the server and a listener for the
// back connection. A reader thread takes every message off the back
// connection (or, after join_on_one_connection, the command connection) as
// it comes, so the server never waits on a full buffer, and the test waits
// for the messages with a timeout. The extension lines are kept apart from
// the messages, whole ("side-out 3"), so that the messages are what a
// client that knows none of them reads.

#include "common/exception.h"
#include "common/socket.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {

using namespace std::chrono_literals;
inline constexpr auto patience = std::chrono::milliseconds(10000);

// One cell record as it came over the wire.
struct Wire_cell {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t owner = -1;
    std::int32_t is_base = 0;
    double troops = 0;
    double height = 0;
    double base_size = 0;
    std::array<bool, 6> vectors{};
    bool operator==(const Wire_cell&) const = default;
};

// "new-board", "update-board", "shut-down", any other word the server sent,
// or "(closed)" when the back connection ended.
struct Back_message {
    std::string word;
    std::string header;  // the text line after new-board / update-board
    std::vector<Wire_cell> cells;
    std::chrono::steady_clock::time_point arrival{};  // when it was whole
};

inline constexpr const char* closed_word = "(closed)";

inline std::int32_t int_at(const unsigned char* bytes, int offset)
{
    const std::uint32_t value = std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
                                std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
    return static_cast<std::int32_t>(value);
}

inline double double_at(const unsigned char* bytes, int offset)
{
    double value;
    std::memcpy(&value, bytes + offset, sizeof value);  // the test host is little-endian
    return value;
}

class Scripted_client {
public:
    // Connects the command connection, retrying while nobody listens yet.
    explicit Scripted_client(std::int32_t server_port, std::chrono::milliseconds timeout = patience)
        : Scripted_client("127.0.0.1", server_port, timeout)
    {
    }

    Scripted_client(const std::string& server_host, std::int32_t server_port,
                    std::chrono::milliseconds timeout = patience)
    {
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            try {
                command.connect_to(server_host.c_str(), server_port);
                return;
            } catch (const Exception&) {
                command.close_connection();
                if (std::chrono::steady_clock::now() > give_up)
                    throw;
                std::this_thread::sleep_for(20ms);
            }
        }
    }

    ~Scripted_client()
    {
        stop_reading = true;
        if (reader.joinable()) {
            boards->shut_down();
            reader.join();
        }
    }

    Scripted_client(const Scripted_client&) = delete;
    Scripted_client& operator=(const Scripted_client&) = delete;

    std::int32_t listen_port() const { return back.local_port(); }
    // True when the command connection has something to read (or has ended).
    bool command_readable(std::chrono::milliseconds timeout) { return command.connection().wait_readable(timeout); }

    void send(const std::string& text)
    {
        ASSERT_TRUE(command.connection().write_all(text.data(), text.size())) << "sending " << text;
    }

    // The raw reply line on the command connection, line feed included; none
    // when it did not come in time or the connection ended first.
    std::optional<std::string> read_reply(std::chrono::milliseconds timeout = patience)
    {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            char byte;
            if (!command_readable(timeout) || command.connection().read_some(&byte, 1) != 1)
                return std::nullopt;
            line += byte;
        }
        return line;
    }

    // True when the server closed the command connection within the timeout.
    bool command_closed_by_server(std::chrono::milliseconds timeout = patience)
    {
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < give_up) {
            if (!command_readable(100ms))
                continue;
            char byte;
            const auto got = command.connection().read_some(&byte, 1);
            if (got <= 0)
                return true;
        }
        return false;
    }

    // Waits for the server's back connection and starts reading it, unless
    // the client is to leave it unread.
    bool accept_back(std::chrono::milliseconds timeout = patience, bool read = true)
    {
        if (!back.wait_for_connection(timeout))
            return false;
        back.listen_and_accept();
        back_peer = back.peer_address();
        if (read)
            reader = std::thread([this] { read_back_connection(); });
        return true;
    }

    // "connect", the reply as a number, and the back connection; -1 when
    // any of it failed.
    int join(const std::string& name = "tester", bool read = true)
    {
        send(protocol::encode_connect(name, listen_port()));
        const auto reply = read_reply();
        if (!reply || !accept_back(patience, read))
            return -1;
        return std::stoi(*reply);
    }

    // Starts reading a back connection that join left unread.
    void start_reading()
    {
        reader = std::thread([this] { read_back_connection(); });
    }

    // Asks for one connection, then "connect"; the answer must be
    // "on-this-connection SIDE", after which the boards are read off the
    // command connection. The side, or -1 when any of it failed.
    int join_on_one_connection(const std::string& name = "tester")
    {
        send(protocol::encode_one_connection() + protocol::encode_connect(name, listen_port()));
        const auto reply = read_reply();
        const std::string granted = std::string(protocol::on_this_connection_word) + " ";
        if (!reply || reply->rfind(granted, 0) != 0)
            return -1;
        boards = &command;
        reader = std::thread([this] { read_back_connection(); });
        return std::stoi(reply->substr(granted.size()));
    }

    // A client that stops reading: a small receive window fills fast.
    int join_without_reading()
    {
        back.listener().set_receive_buffer(4096);
        return join("stalled", false);
    }

    // A client that reads slowly without ever stopping: into a small receive
    // window, at most bytes at a time with a pause before each read.
    int join_reading_slowly(std::size_t bytes, std::chrono::milliseconds pause)
    {
        back.listener().set_receive_buffer(4096);
        const int slot = join("slow", false);
        if (slot >= 0)
            reader = std::thread([this, bytes, pause] {
                std::vector<char> chunk(bytes);
                while (!stop_reading) {
                    std::this_thread::sleep_for(pause);
                    if (!back.connection().wait_readable(0ms))
                        continue;
                    if (back.connection().read_some(chunk.data(), static_cast<long>(chunk.size())) <= 0)
                        return;
                }
            });
        return slot;
    }

    // The next message on the back connection, or none within the timeout.
    std::optional<Back_message> next_message(std::chrono::milliseconds timeout = patience)
    {
        std::unique_lock lock(messages_lock);
        if (!arrived.wait_for(lock, timeout, [this] { return !messages.empty(); }))
            return std::nullopt;
        Back_message message = std::move(messages.front());
        messages.pop_front();
        return message;
    }

    // The next message's word, "(none)" when nothing came in time.
    std::string next_word(std::chrono::milliseconds timeout = patience)
    {
        const auto message = next_message(timeout);
        return message ? message->word : "(none)";
    }

    // The next extension line, without its line feed, or none in time.
    std::optional<std::string> next_extension(std::chrono::milliseconds timeout = patience)
    {
        std::unique_lock lock(messages_lock);
        if (!arrived.wait_for(lock, timeout, [this] { return !extensions.empty(); }))
            return std::nullopt;
        std::string line = std::move(extensions.front());
        extensions.pop_front();
        return line;
    }

    // Skips extension lines up to and including this one; false when it did
    // not come in time.
    bool wait_for_extension(const std::string& line, std::chrono::milliseconds timeout = patience)
    {
        for (auto got = next_extension(timeout); got; got = next_extension(timeout))
            if (*got == line)
                return true;
        return false;
    }

    // Skips messages up to and including the first with this word.
    std::optional<Back_message> wait_for(std::string_view word, std::chrono::milliseconds timeout = patience)
    {
        for (;;) {
            auto message = next_message(timeout);
            if (!message || message->word == word)
                return message;
            if (message->word == closed_word)
                return std::nullopt;
        }
    }

    // Closes the command connection without a word.
    void break_command_connection() { command.close_connection(); }

    // Resets the back connection at once (no orderly end), so that the
    // server's next write on it fails. The reset itself goes out with the
    // close, once the reader has let go: Linux would also reset on data
    // arriving after the shut-down, Winsock (and Wine) would not.
    void reset_back_connection()
    {
        back.connection().abort();
        if (reader.joinable())
            reader.join();
        back.close_connection();
    }

    const std::string& back_connection_peer() const { return back_peer; }

private:
    void read_back_connection()
    {
        for (;;) {
            Back_message message;
            if (!(*boards >> message.word)) {
                push({closed_word, {}, {}, {}});
                return;
            }
            if (read_extension(message.word))
                continue;
            try {
                if (message.word == protocol::new_board_word || message.word == protocol::update_board_word)
                    read_payload(message);
            } catch (const Exception&) {
                push({closed_word, {}, {}, {}});
                return;
            }
            push(std::move(message));
        }
    }

    bool read_extension(const std::string& word)
    {
        for (const protocol::Extension_line& entry : protocol::extension_lines) {
            if (word != entry.word)
                continue;
            std::string line = word;
            if (entry.fields == protocol::any_fields) {
                // The rest of the line, its words one blank apart.
                std::string rest;
                std::getline(*boards, rest);
                std::istringstream words(rest);
                for (std::string text; words >> text;)
                    line += " " + text;
            }
            for (int field = 0; field < entry.fields; ++field) {
                std::string text;
                *boards >> text;
                line += " " + text;
            }
            std::lock_guard guard(messages_lock);
            extensions.push_back(std::move(line));
            arrived.notify_all();
            return true;
        }
        return false;
    }

    void read_payload(Back_message& message)
    {
        std::size_t count = 1540;
        if (message.word == protocol::new_board_word) {
            int explore = -1, hide = -1;
            *boards >> explore >> hide;
            message.header = std::to_string(explore) + " " + std::to_string(hide);
        } else {
            long changed = -1;
            *boards >> changed;
            message.header = std::to_string(changed);
            count = changed > 0 ? static_cast<std::size_t>(changed) : 0;
        }
        // The line feed after the header, then the records.
        char line_feed = 0;
        boards->get(line_feed);
        if (!*boards || line_feed != '\n')
            throw Exception("bad header line");
        for (std::size_t index = 0; index < count; ++index) {
            unsigned char record[protocol::record_size];
            boards->read_binary(record, sizeof record);
            if (int_at(record, 0) != protocol::record_magic)
                throw Exception("sync lost");
            Wire_cell cell;
            cell.column = int_at(record, 4);
            cell.row = int_at(record, 8);
            cell.owner = int_at(record, 12);
            cell.is_base = int_at(record, 16);
            cell.troops = double_at(record, 24);
            cell.height = double_at(record, 32);
            cell.base_size = double_at(record, 40);
            for (int direction = 0; direction < 6; ++direction)
                cell.vectors[direction] = record[56 + direction] != 0;
            message.cells.push_back(cell);
        }
    }

    void push(Back_message message)
    {
        message.arrival = std::chrono::steady_clock::now();
        std::lock_guard guard(messages_lock);
        messages.push_back(std::move(message));
        arrived.notify_all();
    }

    Socket command{-1};
    Socket back{0};
    Socket* boards = &back;  // where the reader takes the messages from
    std::string back_peer;
    std::thread reader;
    std::atomic<bool> stop_reading{false};
    std::mutex messages_lock;
    std::condition_variable arrived;
    std::deque<Back_message> messages;
    std::deque<std::string> extensions;
};

// Polls a condition until it holds or the timeout passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = patience)
{
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace hexmarch::testing
