#pragma once
// Choosing one of a server's games (protocol/game_list.h): the list fetched
// on a short connection of its own, and the lines with which the join then
// asks for a game, proves its password or opens a new one. fetch_games
// blocks its caller (never the window thread: the window fetches on a
// thread of its own) for the limit at most; the rest is pure. Any thread.

#include "protocol/game_list.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace hexmarch {

inline constexpr auto game_list_limit = std::chrono::seconds(5);

struct Fetched_games {
    bool ok = false;
    protocol::Game_list list;
    // Otherwise, for the player: why there is no list.
    std::string problem;
};

Fetched_games fetch_games(const std::string& host, std::int32_t port,
                          std::chrono::milliseconds limit = game_list_limit);

// Before the join: "join-game GAME", after the password's proof against
// nonce (from a list fetched just before) when password is not empty.
std::string join_game_lines(std::int32_t game, const std::string& password = {}, const std::string& nonce = {});
// Before the join: a new game with these options, which the join then plays.
std::string open_game_lines(const std::string& name, const protocol::Table_options& options);

// A refusal as the player reads it.
std::string refusal_text(protocol::Refusal refusal);

}  // namespace hexmarch
