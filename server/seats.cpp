// The seat table, and the server's seats: holding a dropped player's side,
// giving it back to a connection that shows its token, and what the others
// learn of it.

#include "server/seats.h"

#include "common/system_random.h"

#include <algorithm>

namespace hexmarch {
namespace {

// Every byte is looked at whatever the others hold, so the time taken
// tells nothing of how much of a guess was right.
bool same_secret(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char differ = 0;
    for (std::size_t at = 0; at < a.size(); ++at)
        differ |= static_cast<unsigned char>(a[at] ^ b[at]);
    return differ == 0;
}

}  // namespace

std::string make_seat_token()
{
    std::array<std::uint8_t, 16> bytes{};
    system_random_bytes(bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

void Seat_table::issue(int side, std::string token)
{
    Seat& seat = seats[static_cast<std::size_t>(side)];
    seat.state = State::playing;
    seat.token = std::move(token);
}

bool Seat_table::hold(int side, Clock::time_point now, std::chrono::seconds grace)
{
    Seat& seat = seats[static_cast<std::size_t>(side)];
    if (seat.state != State::playing || grace.count() <= 0)
        return false;
    seat.state = State::held;
    seat.expiry = now + grace;
    return true;
}

std::optional<int> Seat_table::claim(std::string_view token, Clock::time_point now)
{
    const std::optional<int> found = owner(token, now);
    if (found) {
        Seat& seat = seats[static_cast<std::size_t>(*found)];
        seat.token.clear();
        seat.state = State::none;
    }
    return found;
}

std::optional<int> Seat_table::owner(std::string_view token, Clock::time_point now) const
{
    std::optional<int> found;
    // Each seat compared whole, whatever an earlier one gave.
    for (int side = 0; side < seat_count; ++side) {
        const Seat& seat = seats[static_cast<std::size_t>(side)];
        const bool open = seat.state == State::playing || (seat.state == State::held && now < seat.expiry);
        if (same_secret(seat.token, token) && open && !seat.token.empty())
            found = side;
    }
    return found;
}

std::vector<int> Seat_table::expire(Clock::time_point now, bool computer_keeps)
{
    std::vector<int> ended;
    for (int side = 0; side < seat_count; ++side) {
        Seat& seat = seats[static_cast<std::size_t>(side)];
        if (seat.state != State::held || now < seat.expiry)
            continue;
        seat.state = computer_keeps ? State::kept : State::none;
        seat.token.clear();
        ended.push_back(side);
    }
    return ended;
}

std::optional<Seat_table::Clock::time_point> Seat_table::next_expiry() const
{
    std::optional<Clock::time_point> first;
    for (const Seat& seat : seats)
        if (seat.state == State::held && (!first || seat.expiry < *first))
            first = seat.expiry;
    return first;
}

void Seat_table::forget(int side) { seats[static_cast<std::size_t>(side)] = Seat{}; }

}  // namespace hexmarch
