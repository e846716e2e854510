/*
 * Asks a server for its games and builds the lines and texts that go with choosing one.
 * fetch_games chains asynchronous steps, resolve, connect, write, read, on an io_context of its
 * own and races them against a timer; a step either starts the next or ends the work through
 * finish or fail. The handlers hold the function's locals by reference, which works because
 * loop.run() returns only when no handler is left to call. The line builders and refusal_text are
 * plain functions without state.
 */
#include "client/game_choice.h"

#include <asio.hpp>

#include <array>
#include <functional>
#include <optional>

namespace hexmarch {

Fetched_games fetch_games(const std::string& host, std::int32_t port, std::chrono::milliseconds limit)
{
    using asio::ip::tcp;
    Fetched_games fetched;
    asio::io_context loop;
    tcp::socket socket(loop);
    tcp::resolver resolver(loop);
    protocol::Game_list_reader reader;
    std::array<char, 4096> input{};
    // Must live until the write is done: asio::buffer only points at the string's bytes.
    const std::string request = protocol::encode_list_games();
    std::optional<std::string> problem;
    asio::steady_timer deadline(loop, limit);
    // Leaves the loop without pending work, so that run() returns. Operations cut short here still
    // get their handlers called, with an error.
    const auto finish = [&] {
        asio::error_code ignored;
        socket.close(ignored);
        resolver.cancel();
        deadline.cancel();
    };
    // Keeps the first text only. When the deadline closes the socket, the pending read fails and
    // calls this again, and its "closed the connection" must not replace "in time".
    const auto fail = [&](std::string text) {
        if (!problem)
            problem = std::move(text);
        finish();
    };
    // A named std::function, so that the handler can start the next read. One read is pending at a
    // time, which lets all of them share input.
    std::function<void()> read_more = [&] {
        socket.async_read_some(asio::buffer(input), [&](const asio::error_code& error, std::size_t count) {
            if (error) {
                fail("The server closed the connection before it listed its games: is it an older one?");
                return;
            }
            switch (reader.feed(std::string_view(input.data(), count))) {
            case protocol::Game_list_reader::Status::more:
                read_more();
                return;
            case protocol::Game_list_reader::Status::done:
                fetched.ok = true;
                finish();
                return;
            case protocol::Game_list_reader::Status::refused:
                fail(refusal_text(reader.refusal()));
                return;
            case protocol::Game_list_reader::Status::malformed:
                fail("The server's list of games was not understood");
                return;
            }
        });
    };
    resolver.async_resolve(host, std::to_string(port), [&](const asio::error_code& error, tcp::resolver::results_type found) {
        if (error) {
            fail("No computer called " + host + " was found");
            return;
        }
        asio::async_connect(socket, found, [&](const asio::error_code& connected, const tcp::endpoint&) {
            if (connected) {
                fail("Is hexmarch-server running on " + host + "? Nothing took the game on port " +
                     std::to_string(port) + " there");
                return;
            }
            asio::async_write(socket, asio::buffer(request), [&](const asio::error_code& written, std::size_t) {
                if (written)
                    fail("The server closed the connection before it listed its games");
                else
                    read_more();
            });
        });
    });
    // A cancelled wait comes with an error and is ignored. The test of fetched.ok covers a timer
    // that ran out just as the list was completed.
    deadline.async_wait([&](const asio::error_code& error) {
        if (!error && !fetched.ok)
            fail("No list of games from " + host + " port " + std::to_string(port) + " in time");
    });
    // Ends once the list is in, or the first failure or the deadline ends
    // the work.
    loop.run();
    if (fetched.ok)
        fetched.list = reader.list();
    else
        fetched.problem = problem.value_or("No list of games from " + host);
    return fetched;
}

std::string join_game_lines(std::int32_t game, const std::string& password, const std::string& nonce)
{
    std::string lines;
    // The proof goes ahead of the join it is for, and covers the game's number as well as the
    // password and nonce.
    if (!password.empty())
        lines += protocol::encode_game_proof(nonce, protocol::game_proof(password, nonce, game));
    return lines + protocol::encode_join_game(game);
}

std::string open_game_lines(const std::string& name, const protocol::Table_options& options)
{
    return protocol::encode_open_game(name, options);
}

std::string refusal_text(protocol::Refusal refusal)
{
    switch (refusal) {
    // A bad request, like a value outside the enumeration, ends at the general text below the
    // switch.
    case protocol::Refusal::no_game:
        return "The server has no such game";
    case protocol::Refusal::wrong_password:
        return "Wrong password";
    case protocol::Refusal::too_many_games:
        return "The server holds as many games as it may";
    case protocol::Refusal::bad_request:
        break;
    }
    return "The server refused the game asked for";
}

}  // namespace hexmarch
