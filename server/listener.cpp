// The listener, on the network loop: accepts clients and gives each the
// lowest free slot; a newcomer that finds every slot taken gets the slot of
// the connection silent longest, and a failed accept is retried.

#include "server/server.h"

#include "common/exception.h"
#include "common/tcp_options.h"
#include "server/client_handler.h"
#include "server/game_host.h"
#include "server/server_log.h"

#include <asio/ip/v6_only.hpp>
#include <asio/socket_base.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace hexmarch {
namespace {

// A failed accept is retried, sooner at first, then at most this far apart.
constexpr auto first_accept_retry = std::chrono::milliseconds(10);
constexpr auto longest_accept_retry = std::chrono::milliseconds(1000);

// What an operator can do about a port that cannot be served.
std::string plain_listen_failure(const asio::error_code& error, std::int32_t port)
{
    const std::string other = std::to_string(port == 65535 ? port - 1 : port + 1);
    if (error == asio::error::address_in_use)
        return "Port " + std::to_string(port) + " is taken: is another server running? Try --port " + other;
    if (error == asio::error::access_denied)
        return "Port " + std::to_string(port) + " is not open to this user: try --port " + other;
    return "The server cannot listen for players on port " + std::to_string(port) + ": try --port " + other;
}

// port: the one being opened, for the plain line; 0 for a failed accept.
[[noreturn]] void listener_failed(const asio::error_code& error, const char* message, std::int32_t port = 0)
{
    // The report carries the system's error number, as for any socket call.
    errno = error.value();
    Sock_exception failure(message);
    if (port != 0)
        failure.plain = plain_listen_failure(error, port);
    throw_at(failure, __FILE__, __LINE__);
}

// The peer's address, as numeric text (an IPv4 peer dotted also when it
// reached a listener of both families), and with its port
// ("192.0.2.7:50312", "[2001:db8::1]:50312").
std::pair<std::string, std::string> peer_of(const asio::ip::tcp::socket& socket)
{
    asio::error_code error;
    const auto peer = socket.remote_endpoint(error);
    if (error)
        return {};
    auto address = peer.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    const std::string text = address.to_string();
    const std::string host = address.is_v6() ? "[" + text + "]" : text;
    return {text, host + ":" + std::to_string(peer.port())};
}

}  // namespace

void Server::open_listener()
{
    using asio::ip::tcp;
    asio::error_code error;
    // Both families on one socket where the system allows it, else IPv4.
    tcp::endpoint every(tcp::v6(), static_cast<unsigned short>(settings.port));
    acceptor.open(tcp::v6(), error);
    if (!error) {
        acceptor.set_option(asio::ip::v6_only(false), error);
        if (error)
            acceptor.close();
    }
    if (!acceptor.is_open()) {
        every = tcp::endpoint(tcp::v4(), static_cast<unsigned short>(settings.port));
        acceptor.open(tcp::v4(), error);
        if (error)
            listener_failed(error, "Unable to bind socket", settings.port);
    }
#ifndef _WIN32
    // Lets a restarted server bind at once while its old connections sit in
    // TIME_WAIT (Winsock allows that by default, and its option of that name
    // would let a second live listener take the port); a second live
    // listener on the port still fails.
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    acceptor.bind(every, error);
    if (error)
        listener_failed(error, "Unable to bind socket to specified port", settings.port);
    // Listening from here on queues a peer that connects before the loop
    // runs.
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        listener_failed(error, "Unable to listen on specified socket", settings.port);
    const auto bound = acceptor.local_endpoint(error);
    if (error || bound.port() == 0)
        listener_failed(error, "Unable to read socket address", settings.port);
    listening_port = bound.port();
    accept_retry_after = first_accept_retry;
}

void Server::accept_loop()
{
    acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket command) {
        if (closing || !acceptor.is_open())
            return;
        if (error) {
            // A failed accept is passing (a client that gave up before it
            // was accepted, no descriptor free while a crowd holds them
            // all): the listener waits and tries again for as long as the
            // server runs, never giving up on new players.
            try {
                listener_failed(error, "Unable to accept connection on socket");
            } catch (const Exception& failure) {
                metrics.fault(Peer_fault::accept_failed);
                peer_reports.report(failure.report());
            }
            retry_accept();
            return;
        }
        accept_retry_after = first_accept_retry;
        accepted(std::move(command));
        accept_loop();
    });
}

void Server::retry_accept()
{
    accept_retry.expires_after(accept_retry_after);
    accept_retry_after = std::min(accept_retry_after * 2, std::chrono::milliseconds(longest_accept_retry));
    accept_retry.async_wait([this](const asio::error_code& error) {
        if (!error && !closing)
            accept_loop();
    });
}

void Server::accepted(asio::ip::tcp::socket command)
{
    const auto [address, peer] = peer_of(command);
    if (bans.banned(address)) {
        metrics.drop(Drop_reason::banned);
        peer_reports.report("banned, refused", peer_report(address, "banned, refused"));
        asio::error_code ignored;
        command.close(ignored);
        return;
    }
    watch_for_silent_peer(static_cast<Native_socket>(command.native_handle()));
    const int slot = place_newcomer(address, peer);
    if (slot < 0 && host != nullptr) {
        // It may yet ask for another game, which has room for it to wait.
        Carried_connection waiting{std::make_shared<asio::ip::tcp::socket>(std::move(command)), {}, {}, address, peer};
        waiting.overflow = true;
        if (!host->seat_elsewhere(waiting)) {
            metrics.drop(Drop_reason::full);
            asio::error_code ignored;
            waiting.command->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            waiting.command->close(ignored);
        }
        return;
    }
    if (slot < 0) {
        // All six slots held by clients that spoke: the client learns it at
        // once instead of waiting for a reply that never comes.
        asio::error_code ignored;
        command.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        command.close(ignored);
        return;
    }
    auto handler = std::make_shared<Client_handler>(*this, slot, std::make_shared<asio::ip::tcp::socket>(std::move(command)));
    handler_of(slot) = handler;
    handler->start();
}

int Server::place_newcomer(const std::string& address, const std::string& peer)
{
    int slot = -1;
    {
        std::lock_guard guard(game_lock);
        slot = give_out_slot();
    }
    if (slot < 0 && end_silent_handler()) {
        metrics.drop(Drop_reason::taken_over);
        std::lock_guard guard(game_lock);
        slot = give_out_slot();
    }
    if (slot < 0) {
        // It may yet ask to watch.
        std::lock_guard guard(game_lock);
        slot = give_out_watcher_place();
    }
    if (slot >= 0) {
        std::lock_guard guard(game_lock);
        place(slot).peer = peer;
        place(slot).address = address;
    }
    return slot;
}

int Server::give_out_slot()
{
    for (int number = 0; number < slot_count; ++number) {
        Slot& slot = slot_table[number];
        if (!slot.in_use) {
            slot.in_use = true;
            slot.counted = false;
            slot.connect_said = false;
            slot.given_out = settings.silence_clock();
            return number;
        }
    }
    return -1;
}

bool Server::end_silent_handler()
{
    int silent = -1;
    {
        std::lock_guard guard(game_lock);
        const auto now = settings.silence_clock();
        for (int number = 0; number < slot_count; ++number) {
            const Slot& slot = slot_table[number];
            if (slot.in_use && !slot.connect_said && handlers[number] &&
                now - slot.given_out >= std::chrono::milliseconds(settings.takeover_after_ms) &&
                (silent < 0 || slot.given_out < slot_table[silent].given_out))
                silent = number;
        }
    }
    if (silent < 0)
        return false;
    // Ended here and now, on the loop: its slot is free on return.
    handlers[silent]->end();
    return true;
}

void Server::note_connect_said(int number)
{
    std::lock_guard guard(game_lock);
    place(number).connect_said = true;
}

void Server::handler_ended(int number, const Client_handler* handler)
{
    if (handler_of(number).get() == handler)
        handler_of(number).reset();
}

}  // namespace hexmarch
