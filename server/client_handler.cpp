#include "server/client_handler.h"

#include "common/exception.h"
#include "common/outermost.h"
#include "common/tcp_options.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "server/game_host.h"
#include "server/server.h"
#include "server/server_log.h"

#include <asio/write.hpp>

#include <cerrno>
#include <functional>
#include <span>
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

Client_handler::Client_handler(Server& owner, int slot_number, Carried_connection carried)
    : Client_handler(owner, slot_number, std::move(carried.command))
{
    decoder = std::move(carried.decoder);
    input_end = carried.unread.copy(input.data(), input.size());
    one_connection_asked = carried.one_connection_asked;
    compact_asked = carried.compact_asked;
    watch_asked = carried.watch_asked;
    admitted = carried.admitted;
    opener = carried.opener;
    overflow = carried.overflow;
    moved = !overflow;
    asked_for_games = !overflow;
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
    if (watch_asked && !Server::watching(slot)) {
        // Asked to watch in the game it came from.
        watch_asked = false;
        watch();
        if (ended)
            return;
    }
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
    // What a moved connection had read and not carried out comes first.
    if (input_at < input_end)
        take_read();
    else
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
            const int claimed = server.claim_seat(slot, next.token);
            // Its token shows it was in this game: no password is asked again.
            admitted = admitted || claimed != slot;
            slot = claimed;
            server.seat_wanted(slot);
        }
        break;
    case Kind::game_request:
        game_request(next);
        break;
    }
}

void Client_handler::game_request(const protocol::Command& next)
{
    Game_host* const host = server.host;
    // A server of one game skips them, as one that never knew them does.
    if (host == nullptr)
        return;
    const std::span<const std::string> fields(decoder.request_fields());
    if (next.name == protocol::start_game_word) {
        if (!(joined && opener && !Server::watching(slot) && host->start_opened(server.game_number())))
            Metrics::add(server.metrics.commands_refused);
        return;
    }
    // The others only before "connect".
    if (joined)
        return;
    asked_for_games = true;
    if (next.name == protocol::list_games_word) {
        answer(host->list_answer(), nullptr);
    } else if (next.name == protocol::game_proof_word) {
        proof = protocol::parse_game_proof(fields);
        if (!proof)
            refuse(protocol::Refusal::bad_request);
    } else if (next.name == protocol::join_game_word) {
        const auto number = protocol::parse_join_game(fields);
        if (!number) {
            refuse(protocol::Refusal::bad_request);
            return;
        }
        const auto admission = host->admit(*number, std::exchange(proof, std::nullopt));
        if (!admission.game)
            refuse(admission.refusal);
        else
            join(admission.game, false, admission.admitted);
    } else if (next.name == protocol::open_game_word) {
        const auto request = protocol::parse_open_game(fields);
        if (!request || moved) {
            refuse(protocol::Refusal::bad_request);
            return;
        }
        const auto admission = host->open_for_player(*request);
        if (!admission.game) {
            refuse(admission.refusal);
            return;
        }
        answer(protocol::encode_game_opened(admission.game->game_number()),
               [self = shared_from_this(), game = admission.game] { self->join(game, true, true); });
    }
}

void Client_handler::join(const std::shared_ptr<Server>& game, bool opened, bool proved)
{
    if (game.get() == &server) {
        admitted = admitted || proved;
        opener = opener || opened;
        return;
    }
    // Once: a connection cannot wander from game to game, each move giving
    // it a fresh connect limit.
    if (moved) {
        refuse(protocol::Refusal::bad_request);
        return;
    }
    Carried_connection carried{command,
                               decoder,
                               std::string(input.data() + input_at, input_end - input_at),
                               peer_address,
                               peer,
                               one_connection_asked,
                               compact_asked,
                               watch_asked,
                               proved,
                               opened};
    moved = true;
    moved_away = true;
    end();
    game->take_connection(carried);
}

void Client_handler::answer(std::string text, std::function<void()> then)
{
    paused = true;
    reply = std::move(text);
    asio::async_write(*command, asio::buffer(reply), [self = shared_from_this(), then = std::move(then)](
                                                         const asio::error_code& error, std::size_t) {
        if (self->ended)
            return;
        if (error) {
            self->end();
            return;
        }
        if (then)
            then();
        else
            self->resume();
    });
}

void Client_handler::refuse(protocol::Refusal refusal)
{
    server.metrics.drop(Drop_reason::refused);
    answer(protocol::encode_game_refused(refusal), [self = shared_from_this()] { self->end(); });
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
    // Before its "connect", a connection to a game with a password orders
    // nothing until it has proved it (or shown a seat's token).
    const bool unproved =
        !joined && !admitted && server.host != nullptr && server.host->needs_password(server.game_number());
    if (!Server::watching(slot) && !unproved)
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
        if (overflow && !asked_for_games) {
            // It never asked for this game: to it the first game is full.
            server.metrics.drop(Drop_reason::full);
            end();
            return;
        }
        if (server.host != nullptr && !admitted && server.host->needs_password(server.game_number())) {
            // A peer that cannot prove the password is let go; ours is told.
            if (asked_for_games) {
                refuse(protocol::Refusal::wrong_password);
            } else {
                server.metrics.drop(Drop_reason::refused);
                end();
            }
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
    // A connection that moved to another game stays open for its handler there.
    if (!moved_away) {
        command->shutdown(Socket::shutdown_both, ignored);
        command->close(ignored);
    }
    server.handler_ended(slot, this);
    server.show_player_count();
}

}  // namespace hexmarch
