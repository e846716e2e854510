/*
 * Lets the brain play a side from what that side may see, not from the real board. The view
 * encodes the board into protocol bytes, read decodes them into a second board, and the brain
 * decides from that copy alone. The constructor stores a whole board first, because later messages
 * are updates on top of it. When the three steps are called apart, each string from see must reach
 * think, or the copy falls behind.
 */
#include "server/computer_seat.h"

#include "common/system_random.h"

#include <array>
#include <cstdint>

namespace hexmarch {
namespace {

// Folds random bytes into one number, first byte highest: with a four-byte unsigned, 1, 2, 3, 4
// become 0x01020304.
unsigned fresh_seed()
{
    std::array<std::uint8_t, sizeof(unsigned)> bytes{};
    system_random_bytes(bytes);
    unsigned seed = 0;
    for (const std::uint8_t byte : bytes)
        seed = seed << 8 | byte;
    return seed;
}

}  // namespace

Computer_seat::Computer_seat(int side, int level, const Board& board, const Board_records& records)
    : own_side(side), view(side, Board_form::full), brain(make_brain_state(level, fresh_seed()))
{
    seen.own_side = side;
    // The whole board takes the same path as later updates, so the copy is filled before the first
    // think.
    read(view.encode_board(board, records));
}

void Computer_seat::play(Board& board, const Board_records& records)
{
    act(board, think(see(board, records)));
}

std::string Computer_seat::see(const Board& board, const Board_records& records)
{
    return view.encode_update(board, records);
}

std::vector<Player_command> Computer_seat::think(const std::string& update)
{
    read(update);
    return decide(seen, own_side, brain);
}

void Computer_seat::act(Board& board, const std::vector<Player_command>& presses) const
{
    for (const Player_command& press : presses) {
        if (press.kind == Player_command::Kind::mouse)
            board.mouse_command(own_side, press.code, press.at.x, press.at.y);
        else
            board.key_command(own_side, press.code, press.at.x, press.at.y);
    }
}

// One string may hold several messages, so this loops until the bytes are used up.
void Computer_seat::read(const std::string& message)
{
    std::string_view bytes = message;
    while (!bytes.empty()) {
        const protocol::Decode_result result = decoder.decode(bytes);
        // Consumed bytes go before the status is looked at, so the continue below makes progress;
        // a result that consumed nothing returns instead of looping forever.
        bytes.remove_prefix(result.consumed);
        if (result.status != protocol::Decode_status::message) {
            // Our own encoder's bytes: a message is always whole.
            if (result.status == protocol::Decode_status::malformed || result.consumed == 0)
                return;
            continue;
        }
        const protocol::Board_message& got = decoder.message();
        if (got.kind == protocol::Board_message::Kind::new_board)
            seen.store_board(got.header, got.records);
        else if (got.kind == protocol::Board_message::Kind::update) {
            // Emptied first so that cells of earlier updates do not linger in the list.
            touched.clear();
            seen.store_update(got.records, touched);
        }
    }
}

}  // namespace hexmarch
