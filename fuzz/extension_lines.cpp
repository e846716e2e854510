// The client's reading of the extension lines over any bytes, as its link
// takes them off the back connection: decoded as the back reader decodes,
// each line handed to what the status line knows, boards and updates
// arriving on a clock a tick apart. After every message the status texts
// hold: no two players in play shown by one name, every name one a player
// may have ("Player N" for the rest) with at most a number after it, a
// winner that is a side, and a clock no later than a day and the ticks seen.

#include "client/game_status.h"
#include "fuzz/split_input.h"
#include "protocol/board_message_decoder.h"
#include "protocol/extension_lines.h"
#include "protocol/player_name.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace hexmarch;

// "Ann", "Ann (2)" .. "Ann (6)", "Player 3", "Player 3 (2)".
bool shown_as_a_player(const std::string& name, int side)
{
    std::string_view base = name;
    if (base.ends_with(')')) {
        const std::size_t open = base.rfind(" (");
        if (open == std::string_view::npos || base.size() - open != 4 || base[open + 2] < '2' || base[open + 2] > '6')
            return false;
        base = base.substr(0, open);
    }
    return protocol::usable_name(base) || base == protocol::shown_name(protocol::no_name, side);
}

void check(const Game_status& status, Status_clock::time_point now, Status_clock::duration ticks_seen)
{
    const Status_facts facts = status.facts();
    for (int side = 0; side < sides; ++side) {
        if (!facts.in_play[side])
            continue;
        if (!shown_as_a_player(facts.names[side], side))
            std::abort();
        for (int other = side + 1; other < sides; ++other)
            if (facts.in_play[other] && facts.names[other] == facts.names[side])
                std::abort();
    }
    if (facts.winner < -1 || facts.winner >= sides)
        std::abort();
    if (facts.game_time > longest_told_clock + ticks_seen)
        std::abort();
    const Status_texts texts = status_texts(facts, {}, "host", now);
    if (texts.state.empty() || texts.state.size() > 40)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Split_input input = fuzz::split_input(data, size);
    protocol::Board_message_decoder decoder(true);
    Game_status status;
    status.joined(input.pieces.empty() ? 0 : static_cast<std::int32_t>(input.bytes.size() % sides));
    Status_clock::time_point now{std::chrono::hours(1)};
    Status_clock::duration ticks_seen{};
    fuzz::feed_pieces(decoder, input.pieces, [&](const protocol::Board_message_decoder& d) {
        const protocol::Board_message& message = d.message();
        switch (message.kind) {
        case protocol::Board_message::Kind::new_board:
            status.board_arrived(now);
            break;
        case protocol::Board_message::Kind::update:
            status.update_arrived(now);
            break;
        case protocol::Board_message::Kind::shut_down:
            status.shut_down();
            break;
        case protocol::Board_message::Kind::extension:
            status.extension_line(message.extension, message.fields);
            break;
        }
        now += tick_length;
        ticks_seen += tick_length;
        check(status, now, ticks_seen);
    });
    return 0;
}
