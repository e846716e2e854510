#include "server/client_handler.h"

#include "common/exception.h"
#include "common/outermost.h"
#include "common/tcp_options.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "server/server.h"
#include "server/server_log.h"

#include <asio/write.hpp>

#include <cerrno>
#include <string_view>
#include <utility>

namespace hexmarch {
namespace {

// A failure's report as a throw at the place would give it, without the throw.
std::string report_of(Exception failure, const char* module, int line)
{
    failure.module = module;
    failure.line = line;
    return failure.report();
}
#define HEXMARCH_REPORT(Type, message) report_of(Type(message), __FILE__, __LINE__)

// A socket failure's report, with the system's error number as its detail.
std::string socket_report(const asio::error_code& error, const char* message, int line)
{
    errno = error.value();
    return report_of(Sock_exception(message), __FILE__, line);
}

}  // namespace

Client_handler::Client_handler(Server& owner, int slot_number, std::shared_ptr<Socket> command_connection)
    : server(owner), slot(slot_number), command(std::move(command_connection)), loop(owner.loop),
      connect_limit(owner.loop), waiting(owner.loop)
{
}

void Client_handler::start()
{
    {
        std::lock_guard guard(server.game_lock);
        peer_address = server.place(slot).address;
        peer = server.place(slot).peer;
    }
    Metrics::add(server.metrics.connections, 1);
    if (server.settings.command_rate > 0)
        rate.emplace(server.settings.command_rate);
    // A connection that has not completed "connect" in time is closed.
    connect_limit.expires_after(std::chrono::milliseconds(server.settings.connect_limit_ms));
    connect_limit.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error && !self->joined && !self->ended) {
            self->server.metrics.drop(Drop_reason::silent);
            self->end();
        }
    });
    if (Server::watching(slot)) {
        waiting.expires_after(std::chrono::milliseconds(server.settings.watch_wait_ms));
        waiting.async_wait([self = shared_from_this()](const asio::error_code& error) {
            // A connection that took a held seat back is a player's again.
            if (!error && !self->watch_asked && !self->ended && Server::watching(self->slot)) {
                self->server.metrics.drop(Drop_reason::full);
                self->end();
            }
        });
    }
    read_more();
}

void Client_handler::read_more()
{
    command->async_read_some(asio::buffer(input), [self = shared_from_this()](const asio::error_code& error,
                                                                               std::size_t count) {
        if (self->ended)
            return;
        if (error) {
            self->end();
            return;
        }
        Metrics::add(self->server.metrics.bytes_received, count);
        self->input_at = 0;
        self->input_end = count;
        self->take_read();
    });
}

void Client_handler::take_read()
{
    while (!paused && !ended && input_at < input_end) {
        const auto result = decoder.decode(std::string_view(input.data() + input_at, input_end - input_at));
        input_at += result.consumed;
        if (result.status == protocol::Decode_status::malformed) {
            // A field that is no number: the command is not applied and the
            // client is let go, as a failed read would.
            server.metrics.fault(Peer_fault::bad_command);
            end();
            return;
        }
        if (result.status == protocol::Decode_status::message) {
            Metrics::add(server.metrics.messages_received);
            const protocol::Command next = decoder.command();
            run_guarded(Place::client_handler, [&] { carry_out(next); },
                        [this](const std::string& text) { fail(text); });
        }
    }
    if (!paused && !ended)
        read_more();
}

void Client_handler::resume()
{
    paused = false;
    take_read();
}

void Client_handler::carry_out(const protocol::Command& next)
{
    using Kind = protocol::Command::Kind;
    switch (next.kind) {
    case Kind::connect:
        connect(next);
        break;
    case Kind::disconnect:
        disconnect();
        break;
    case Kind::key:
        if (!may_order() || !within_rate())
            break;
        server.player_command([&](Board& board) { board.key_command(slot, next.code, next.x, next.y); });
        break;
    case Kind::mouse:
        if (!may_order() || !within_rate())
            break;
        server.player_command([&](Board& board) { board.mouse_command(slot, next.code, next.x, next.y); });
        break;
    case Kind::one_connection:
        one_connection_asked = true;
        break;
    case Kind::compact_boards:
        compact_asked = true;
        break;
    case Kind::watch:
        watch();
        break;
    case Kind::seat_wanted:
        if (!joined)
            server.seat_wanted(slot);
        break;
    case Kind::seat_claim:
        if (!joined && !watch_asked) {
            slot = server.claim_seat(slot, next.token);
            server.seat_wanted(slot);
        }
        break;
    }
}

void Client_handler::watch()
{
    // A player cannot turn spectator: its side would stand in play.
    if (joined)
        return;
    const int number = server.become_watcher(slot);
    if (number < 0) {
        server.metrics.drop(Drop_reason::full);
        end();
        return;
    }
    slot = number;
    watch_asked = true;
}

bool Client_handler::may_order()
{
    if (!Server::watching(slot))
        return true;
    Metrics::add(server.metrics.commands_refused);
    return false;
}

bool Client_handler::within_rate()
{
    if (!rate || rate->take(Command_rate::Clock::now()))
        return true;
    // Dropped, never waited for; the report is limited per peer.
    Metrics::add(server.metrics.commands_dropped);
    server.metrics.fault(Peer_fault::command_rate);
    const std::string text = "commands beyond " + std::to_string(server.settings.command_rate) + " a second were dropped";
    server.peer_reports.report(text, peer_report(peer, text));
    return false;
}

void Client_handler::connect(const protocol::Command& next)
{
    if (joined) {
        // The same again, or a new name too soon after the last: nothing
        // changes, and nobody hears of it.
        if (next.name == name)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (renamed_at && now - *renamed_at < std::chrono::milliseconds(server.settings.rename_interval_ms))
            return;
        renamed_at = now;
    } else {
        if (Server::watching(slot) && !watch_asked) {
            // Every slot is held: the client learns it as it always has.
            server.metrics.drop(Drop_reason::full);
            end();
            return;
        }
        joined = true;
        connect_limit.cancel();
        server.note_connect_said(slot);
    }
    name = next.name;
    if (one_connection_asked) {
        // Nothing to connect to: the port is not needed. The boards go out
        // here, through a send buffer as small as a back connection's.
        if (!here) {
            asio::error_code ignored;
            command->set_option(asio::socket_base::send_buffer_size(server.settings.back_send_buffer_bytes), ignored);
            command->set_option(asio::ip::tcp::no_delay(server.settings.back_no_delay), ignored);
            here = std::make_shared<Back_connection>(
                loop, command, true, Back_connection::Limits{server.settings.queue_limit_bytes, server.write_limit()},
                [weak = weak_from_this()] {
                    if (auto self = weak.lock())
                        self->end();
                },
                &server.metrics);
        }
        if (auto replaced = server.record_connect_here(slot, here, name, form()))
            replaced->close();
        server.show_player_count();
        return;
    }
    paused = true;
    const int side = Server::answered_side(slot);
    reply = compact_asked ? protocol::encode_compact_side(side, false) : protocol::encode_connect_reply(side);
    asio::async_write(*command, asio::buffer(reply), [self = shared_from_this(), port = next.port](
                                                         const asio::error_code& error, std::size_t) {
        if (self->ended)
            return;
        if (error) {
            self->end();
            return;
        }
        run_guarded(Place::client_handler, [&] { self->open_back_connection(port); },
                    [&](const std::string& text) { self->fail(text); });
    });
}

void Client_handler::open_back_connection(std::int32_t port)
{
    if (port < 0 || port > 65535) {
        fail(HEXMARCH_REPORT(Exception, "Back connection port out of range"));
        return;
    }
    // Only to the peer that is talking to us, whatever name it announced:
    // no client can make the server connect to a third party. Nor to this
    // server's own listener, where the back connection would take a second
    // slot for the same client.
    if (port == server.port() && is_own_address(peer_address)) {
        fail(HEXMARCH_REPORT(Exception, "Back connection would reach this server"));
        return;
    }
    asio::error_code error;
    const auto address = asio::ip::make_address(peer_address, error);
    if (error) {
        fail(socket_report(error, "Unable to make connection to remote system", __LINE__));
        return;
    }
    auto back = std::make_shared<Socket>(loop);
    connecting = back;
    // Limited, so that a client announcing a port that never answers cannot
    // keep its slot, and the exit waiting for it, for the minutes the system
    // would retry.
    auto timed_out = std::make_shared<bool>(false);
    waiting.expires_after(server.write_limit());
    waiting.async_wait([back, timed_out](const asio::error_code& expiry) {
        if (expiry)
            return;
        *timed_out = true;
        asio::error_code ignored;
        back->close(ignored);
    });
    back->async_connect(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)),
                        [self = shared_from_this(), back, timed_out](asio::error_code connected) {
                            self->waiting.cancel();
                            if (self->ended)
                                return;
                            self->connecting.reset();
                            if (*timed_out)
                                connected = asio::error::timed_out;
                            if (connected) {
                                self->fail(
                                    socket_report(connected, "Unable to make connection to remote system", __LINE__));
                                return;
                            }
                            self->back_connection_opened(back);
                        });
}

void Client_handler::back_connection_opened(const std::shared_ptr<Socket>& back)
{
    asio::error_code ignored;
    back->set_option(asio::socket_base::send_buffer_size(server.settings.back_send_buffer_bytes), ignored);
    back->set_option(asio::ip::tcp::no_delay(server.settings.back_no_delay), ignored);
    watch_for_silent_peer(static_cast<Native_socket>(back->native_handle()));
    auto connection = std::make_shared<Back_connection>(
        loop, back, false, Back_connection::Limits{server.settings.queue_limit_bytes, server.write_limit()},
        [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->end();
        },
        &server.metrics);
    connection->start();
    if (auto replaced = server.record_connect(slot, std::move(connection), name, form()))
        replaced->close();
    server.show_player_count();
    resume();
}

void Client_handler::disconnect()
{
    paused = true;
    for_good = true;
    leaving = server.leave_with_shut_down(slot);
    // Gives the client time to read "shut-down" before the connections close.
    auto pause_then_end = [self = shared_from_this()] {
        self->waiting.expires_after(std::chrono::milliseconds(self->server.settings.leave_pause_ms));
        self->waiting.async_wait([self](const asio::error_code& error) {
            if (!error)
                self->end();
        });
    };
    // Written, or dropped once it is older than the write limit.
    if (leaving)
        leaving->when_written(pause_then_end);
    else
        pause_then_end();
}

void Client_handler::fail(const std::string& text, Peer_fault kind)
{
    // The slot is freed before the report is shown.
    end();
    server.metrics.fault(kind);
    server.peer_reports.report(text, peer_report(peer, text));
}

void Client_handler::end_for_good()
{
    for_good = true;
    end();
}

void Client_handler::end()
{
    if (ended)
        return;
    // The server may let go of this handler below.
    const auto self = shared_from_this();
    ended = true;
    Metrics::add(server.metrics.connections, -1);
    connect_limit.cancel();
    waiting.cancel();
    asio::error_code ignored;
    if (connecting)
        connecting->close(ignored);
    if (auto back = server.release_or_hold(slot, !for_good))
        back->close();
    if (leaving)
        leaving->close();
    if (here)
        here->close();
    command->shutdown(Socket::shutdown_both, ignored);
    command->close(ignored);
    server.handler_ended(slot, this);
    server.show_player_count();
}

}  // namespace hexmarch
