#pragma once
// The client's network loop: one thread running one Asio io_context that
// owns the command connection, the back connection's listener (opened only
// when the server does not grant one connection) and the back connection. On it run the connect, the reading of the answer to "connect"
// and of the boards (link_reader.cpp), and the one writer of command lines
// (command_writer.cpp). Client's own part: only client/*.cpp include it.
//
// Threads. start, start_in_background, queue_line, ask_to_join, leave and end are called from the
// client's caller (the window thread, a computer player's main thread); each
// of the others runs on the loop thread, which alone touches the sockets,
// the queue and the reader. They meet at the Client's atomics, at
// `stopping` and at commands_ended under `lock`.

#include "client/back_reader.h"
#include "client/client.h"
#include "protocol/connect_reply.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace hexmarch {

// How long connecting may take before the client gives up.
inline constexpr auto connect_limit = std::chrono::seconds(10);
// How long the server may take to answer "connect" before the client gives
// up on it.
inline constexpr auto answer_limit = std::chrono::seconds(15);

// A peer's address as numeric text, an IPv4 one dotted also when it
// reached a socket of both families.
std::string address_text(const asio::ip::tcp::endpoint& end);

class Server_link {
public:
    explicit Server_link(Client& client);
    ~Server_link();
    Server_link(const Server_link&) = delete;
    Server_link& operator=(const Server_link&) = delete;

    // Connects within connect_limit, then starts the loop thread; throws
    // Sock_exception ("Cannot find remote host", "Unable to make connection
    // to remote system", "No answer from HOST port N").
    void start();
    // The same without waiting: the look-up and the connect run on the loop
    // thread, which calls failed with the exception when they fail (the
    // loop then idles until end). Success shows as post_connect.
    void start_in_background(std::function<void(std::exception_ptr)> failed);
    // One line for the writer, in order; dropped once leaving began.
    struct Command_line {
        std::string text;
        bool reply_follows = false;  // "connect": the next line waits for the answer
        bool pause_after = false;    // "disconnect": the server's time to answer
    };
    void queue_line(Command_line line);
    // "one-connection" and "connect NAME"; the port follows only if the
    // server does not grant one connection (protocol/connect_reply.h).
    // With watch, "watch" before "connect".
    void ask_to_join(std::string name, bool watch = false);
    // "disconnect" while the server counts us, then the connection ends
    // once the queue is written.
    void leave();
    // Gives the queue a moment, then ends the loop and joins its thread.
    void end();

private:
    // server_link.cpp
    void begin_connect(std::function<void(std::exception_ptr)> finished);
    void link_loop();
    void connected();
    void open_listener();
    void close_listener();
    void close_after_queue();

    // link_reader.cpp
    // Runs body under the outermost handler: a failure is told (unless the
    // link is stopping) and ends the reading.
    void guarded_reading(const std::function<void()>& body);
    void reading_ended();
    void read_reply();
    void take_reply_bytes(std::size_t count);
    void reply_read(const protocol::Connect_reply& reply, std::string_view rest);
    void no_reply();
    void answer_overdue();
    void accept_back_connection();
    void read_boards(asio::ip::tcp::socket& from);
    void set_wake_mark(asio::ip::tcp::socket& from, std::size_t mark);
    // False once reading has ended ("shut-down").
    bool take_board_bytes(std::string_view bytes);
    bool carry_out_message();

    // command_writer.cpp
    void command_writer();
    void write_done(const std::error_code& error);
    // The request for one connection was not granted in time: listen, and
    // tell the server where.
    void send_back_port();
    // The answer to "connect" is in, or none will come.
    void release_writer();
    void end_commands();

    Client& client;
    asio::io_context loop;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
    std::thread loop_thread;
    asio::ip::tcp::socket command;
    asio::ip::tcp::acceptor listener;
    asio::ip::tcp::socket back;
    std::atomic<bool> stopping{false};
    asio::steady_timer connect_timer;
    bool connect_over = false;
    bool connect_timed_out = false;

    // Reading: the answer to "connect" line by line, then the boards. Room
    // for a whole board, so that its records are read where they lie.
    std::array<char, 128 * 1024> input{};
    std::size_t wake_mark = 1;  // the boards' connection's, as last set
    std::string reply_line;
    bool reply_too_long = false;
    asio::steady_timer answer_timer;
    bool gave_up = false;  // no answer in time: what follows is ours
    std::atomic<bool> asked_to_watch{false};  // set by the caller before the loop reads the answer
    asio::steady_timer ask_timer;
    asio::steady_timer mark_timer;  // lowers wake_mark for a peer that stops inside a message
    std::string port_line;
    Back_reader reader;

    // Writing.
    std::deque<Command_line> queue;
    bool writing = false;
    bool waiting_for_reply = false;  // "connect" is out, its answer is not in
    bool reply_in = false;
    bool pausing = false;
    bool closing = false;
    bool commands_failed = false;
    asio::steady_timer pause;

    std::mutex lock;  // commands_ended
    std::condition_variable commands_wake;
    bool commands_ended = false;
};

}  // namespace hexmarch
