// The network loop's frame: connecting within its limit, the loop thread,
// and ending it.

#include "client/server_link.h"

#include "client/seat_return.h"

#include "common/exception.h"
#include "common/outermost.h"
#include "common/tcp_options.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <cerrno>
#include <exception>
#include <future>
#include <vector>

namespace hexmarch {
namespace {

using asio::ip::tcp;

// How long leaving gives the lines still queued (a "disconnect" and its
// pause among them) before the connection is cut.
constexpr auto last_lines_limit = std::chrono::milliseconds(300);

// The host's addresses, IPv4 first, then IPv6. A numeric address is taken
// as it is: asked for the other family, the system would send it to the
// name server as a name.
std::vector<tcp::endpoint> look_up(const std::string& host, std::int32_t port)
{
    std::error_code error;
    const asio::ip::address numeric = asio::ip::make_address(host, error);
    if (!error)
        return {tcp::endpoint(numeric, static_cast<unsigned short>(port))};
    std::vector<tcp::endpoint> found;
    asio::io_context lookups;
    tcp::resolver resolver(lookups);
    for (const tcp protocol : {tcp::v4(), tcp::v6()}) {
        const auto results = resolver.resolve(protocol, host, std::to_string(port), tcp::resolver::flags(), error);
        if (error)
            continue;
        for (const auto& entry : results)
            found.push_back(entry.endpoint());
    }
    return found;
}

// What a player can do about a server that could not be reached.
std::string plain_connect_failure(const std::string& message, const Client& client)
{
    const std::string& host = client.server_host;
    const std::string port = std::to_string(client.server_port);
    if (message == "Cannot find remote host")
        return "No computer called " + host + " was found: check the name, or give its address";
    if (message.starts_with("No answer"))
        return host + " does not answer: is it on, and is port " + port + " open in its firewall?";
    return "Is hexmarch-server running on " + host + "? Nothing took the game on port " + port + " there";
}

[[noreturn]] void throw_connect_failure(std::string message, int code, const Client& client, int line)
{
    errno = code;
    Sock_exception failure(std::move(message));
    failure.plain = plain_connect_failure(failure.message, client);
    // The socket's text does not say which server was tried.
    failure.detail += "\n" + server_line(client.server_host, client.server_port);
    throw_at(failure, __FILE__, line);
}

}  // namespace

std::string address_text(const asio::ip::tcp::endpoint& end)
{
    const asio::ip::address address = end.address();
    // An IPv4 peer that reached a listener of both families is dotted, as
    // the command connection's peer is.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

Server_link::Server_link(Client& owner)
    : client(owner), command(loop), listener(loop), back(loop), connect_timer(loop), answer_timer(loop),
      ask_timer(loop), mark_timer(loop), reader(owner.board), pause(loop)
{
}

Server_link::~Server_link()
{
    end();
}

void Server_link::start()
{
    std::promise<std::exception_ptr> outcome;
    std::future<std::exception_ptr> done = outcome.get_future();
    begin_connect([&outcome](std::exception_ptr failure) { outcome.set_value(std::move(failure)); });
    if (const std::exception_ptr failure = done.get()) {
        // Not started: the caller may try again.
        keep_running.reset();
        loop.stop();
        loop_thread.join();
        loop.restart();
        std::rethrow_exception(failure);
    }
}

void Server_link::start_in_background(std::function<void(std::exception_ptr)> failed)
{
    begin_connect([failed = std::move(failed)](std::exception_ptr failure) {
        if (failure)
            failed(std::move(failure));
    });
}

void Server_link::begin_connect(std::function<void(std::exception_ptr)> finished)
{
    connect_over = false;
    connect_timed_out = false;
    keep_running.emplace(loop.get_executor());
    loop_thread = std::thread([this] { link_loop(); });
    // The name is looked up here too, so that no caller waits on a name
    // server.
    asio::post(loop, [this, finished = std::move(finished)] {
        // Called within a handler's catch: hands the failure on.
        const auto fail = [this](const std::function<void(std::exception_ptr)>& tell) {
            std::error_code ignored;
            command.close(ignored);
            close_listener();
            tell(std::current_exception());
        };
        std::vector<tcp::endpoint> addresses;
        try {
            addresses = look_up(client.server_host, client.server_port);
            if (addresses.empty())
                // A name that does not resolve leaves no error number of its own.
                throw_connect_failure("Cannot find remote host", 0, client, __LINE__);
        } catch (...) {
            fail(finished);
            return;
        }
        connect_timer.expires_after(connect_limit);
        connect_timer.async_wait([this](const std::error_code& error) {
            if (!error && !connect_over) {
                connect_timed_out = true;
                std::error_code ignored;
                command.close(ignored);
            }
        });
        asio::async_connect(command, addresses,
                            [this, finished, fail](const std::error_code& error, const tcp::endpoint&) {
                                connect_over = true;
                                connect_timer.cancel();
                                try {
                                    if (connect_timed_out)
                                        throw_connect_failure("No answer from " + client.server_host + " port " +
                                                                  std::to_string(client.server_port),
                                                              asio::error::timed_out, client, __LINE__);
                                    if (error)
                                        throw_connect_failure("Unable to make connection to remote system",
                                                              error.value(), client, __LINE__);
                                    connected();
                                } catch (...) {
                                    fail(finished);
                                    return;
                                }
                                finished(nullptr);
                            });
    });
}

void Server_link::connected()
{
    std::error_code error;
    client.server_address = address_text(command.remote_endpoint(error));
    watch_for_silent_peer(static_cast<std::uintptr_t>(command.native_handle()));
    client.leave_due = true;
    if (client.window != nullptr)
        client.window->post_connect();
    read_reply();
}

void Server_link::open_listener()
{
    // Both families on one socket where the system allows it, else IPv4.
    std::error_code error;
    listener.open(tcp::v6(), error);
    if (!error)
        listener.set_option(asio::ip::v6_only(false), error);
    if (!error)
        listener.bind(tcp::endpoint(tcp::v6(), 0), error);
    if (error) {
        std::error_code ignored;
        listener.close(ignored);
        listener.open(tcp::v4(), error);
        if (error) {
            errno = error.value();
            HEXMARCH_THROW(Sock_exception, "Unable to bind socket");
        }
        listener.bind(tcp::endpoint(tcp::v4(), 0), error);
        if (error) {
            errno = error.value();
            HEXMARCH_THROW(Sock_exception, "Unable to bind socket to specified port");
        }
    }
    listener.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        errno = error.value();
        HEXMARCH_THROW(Sock_exception, "Unable to listen on specified socket");
    }
    client.listen_port = listener.local_endpoint(error).port();
}

void Server_link::close_listener()
{
    std::error_code ignored;
    listener.close(ignored);
    client.listen_port = 0;
}

void Server_link::link_loop()
{
    // No floating-point traps here: the loop draws changed cells through
    // the window's toolkit.
    run_guarded(Place::server_handler, [this] { loop.run(); });
}

void Server_link::ask_to_join(std::string name, bool watch)
{
    // One write: a server that grants the request must see it first. The
    // loop reads the answer.
    asked_to_watch = watch;
    queue_line({client.game_lines + protocol::encode_one_connection() + protocol::encode_compact_boards() +
                    (watch ? protocol::encode_watch() : client.seat->join_line()) +
                    protocol::encode_connect_asking(name),
                true, false});
}

void Server_link::leave()
{
    if (client.leave_due)
        queue_line({protocol::encode_disconnect(), false, true});
    close_after_queue();
}

void Server_link::end()
{
    if (!loop_thread.joinable())
        return;
    close_after_queue();
    {
        std::unique_lock guard(lock);
        commands_wake.wait_for(guard, last_lines_limit, [this] { return commands_ended; });
    }
    // From here a failing read is ours, not the server's: nothing to tell.
    stopping = true;
    keep_running.reset();
    loop.stop();
    loop_thread.join();
    // Whatever it was waiting for, the reading is over.
    client.link_ended = true;
    // Ended in order now, closed with the link: a server that still sends
    // sees the end, not a reset.
    std::error_code ignored;
    command.shutdown(asio::socket_base::shutdown_both, ignored);
    back.shutdown(asio::socket_base::shutdown_both, ignored);
    close_listener();
}

void Server_link::close_after_queue()
{
    asio::post(loop, [this] {
        closing = true;
        command_writer();
    });
}

}  // namespace hexmarch
