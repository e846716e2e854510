#pragma once
// Seats: a client that asks for one is given a token once its "connect"
// completes; if its connection drops while a game runs, its side is held
// for it for a grace period, and a new connection that shows the token
// before "connect" gets that side back. The table below is the pure part:
// tokens, holds, claims and expiry, with the time passed in. The server's
// use of it (server/seats.cpp) runs on the network loop, under the game lock.
//
// Tokens are secrets: 128 bits from the system's source as 32 hex digits,
// compared in constant time, never logged or shown.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch {

// A fresh token from the system's source.
std::string make_seat_token();

class Seat_table {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int seat_count = 6;

    enum class State {
        none,     // no token: the side is a plain player's, or free
        playing,  // its client is connected and holds a token
        held,     // its client dropped; waiting for it until the expiry
        kept,     // the wait ended, and the computer keeps the side
    };

    // The side's client holds this token from now on; an earlier one no
    // longer counts, and a hold ends.
    void issue(int side, std::string token);
    // The side's client dropped: its seat waits for it for grace. False (and
    // nothing held) when it holds no token or grace is not positive.
    bool hold(int side, Clock::time_point now, std::chrono::seconds grace);
    // The side whose token this is, while its seat is held or its client
    // still seems to play (a client back before its drop was noticed); the
    // token is used up. None for any other token, an expired one included.
    std::optional<int> claim(std::string_view token, Clock::time_point now);
    // The side claim would give, without using the token up.
    std::optional<int> owner(std::string_view token, Clock::time_point now) const;
    // The holds that ran out by now, in side order: each becomes kept when
    // the computer keeps such sides, and none otherwise.
    std::vector<int> expire(Clock::time_point now, bool computer_keeps);
    // When the first hold runs out; none while nothing is held.
    std::optional<Clock::time_point> next_expiry() const;
    // The side is freed: its token and its hold go.
    void forget(int side);

    State state(int side) const { return seats[static_cast<std::size_t>(side)].state; }
    bool waiting(int side) const { return state(side) == State::held || state(side) == State::kept; }

private:
    struct Seat {
        State state = State::none;
        std::string token;
        Clock::time_point expiry{};
    };
    std::array<Seat, seat_count> seats{};
};

}  // namespace hexmarch
