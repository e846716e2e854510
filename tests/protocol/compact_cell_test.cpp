// The compact form: each field's bytes and its fixed point, every message
// whole, split at every byte and fed a byte at a time, and the corrupt and
// cut-off streams that must not pass for cells.
#include "protocol/board_message_decoder.h"
#include "protocol/compact_cell.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace hexmarch::protocol;

namespace {

// Builds a cell whose values follow from its number, so that a cell decoded at the wrong place
// shows up. Each value stays in the range the decoder takes: owner -1 to 5, troops 0 to 25600,
// height -25600 to 25600. Cell 9 gets owner 1, no troops, a base of 25591, vectors 9 and height 9
// * 33 - 25600 = -25303. A changed factor must keep these ranges, or the round trips end as
// malformed.
Compact_cell numbered_cell(int i)
{
    Compact_cell cell;
    cell.owner = static_cast<std::int8_t>(i % 7 - 1);
    cell.troops = static_cast<std::int16_t>(i % 3 == 0 ? 0 : i * 16 % 25601);
    cell.is_base = i % 9 == 0 ? 1 : 0;
    cell.base_size = static_cast<std::int16_t>(cell.is_base ? 25600 - i : 0);
    cell.vectors = static_cast<std::uint8_t>(i % 64);
    cell.height = static_cast<std::int16_t>(i * 33 % 51201 - 25600);
    return cell;
}

std::vector<Compact_cell> numbered_board()
{
    std::vector<Compact_cell> cells;
    for (int i = 0; i < board_records; ++i)
        cells.push_back(numbered_cell(i));
    return cells;
}

// Gives deltas whose indexes jump about the board: 0, 37, 74 and so on, with 42 * 37 = 1554
// wrapping to 14. As 37 shares no factor with the 1540 cells, no index comes twice for counts up
// to board_records.
std::vector<Cell_delta> numbered_deltas(int count)
{
    std::vector<Cell_delta> deltas;
    for (int i = 0; i < count; ++i) {
        // The + 1 keeps the mask from being 0, which the decoder refuses as a delta that changes
        // nothing. The masks run from 1 up to compact_fields, so a long enough list holds every
        // combination of fields.
        const std::uint8_t mask = static_cast<std::uint8_t>(i % compact_fields + 1);
        deltas.push_back({static_cast<std::uint16_t>((i * 37) % board_records), mask, numbered_cell(i)});
    }
    return deltas;
}

// The fields of delta that its mask names, the others at reset values.
Compact_cell named_fields(const Cell_delta& delta)
{
    // numbered_deltas fills in every field, whatever the mask says, but unnamed fields are not
    // sent. Both sides of a comparison go through here so that those leftovers cannot make equal
    // deltas differ.
    Compact_cell cell;
    const Compact_cell& f = delta.fields;
    if (delta.mask & compact_owner)
        cell.owner = f.owner;
    if (delta.mask & compact_troops)
        cell.troops = f.troops;
    // One mask bit covers both the flag and the size, so the two are copied together.
    if (delta.mask & compact_base) {
        cell.is_base = f.is_base;
        cell.base_size = f.base_size;
    }
    if (delta.mask & compact_vectors)
        cell.vectors = f.vectors;
    if (delta.mask & compact_height)
        cell.height = f.height;
    return cell;
}

struct Outcome {
    std::vector<Board_message> messages;
    bool malformed = false;
    // Set from the decoder once all bytes are fed. After malformed bytes decode_compact returns
    // earlier, and this keeps its starting value and says nothing.
    bool between_messages = true;
};

// Feeds the bytes in pieces of the given size to a decoder switched to the
// compact form, as a connection might deliver them.
Outcome decode_compact(std::string_view bytes, std::size_t piece = SIZE_MAX)
{
    Board_message_decoder decoder(true);
    decoder.use_compact();
    Outcome outcome;
    for (std::size_t next = 0; next < bytes.size();) {
        std::string_view pending = bytes.substr(next, piece);
        // Advances by the bytes really taken, not by piece: with the default of SIZE_MAX the sum
        // would wrap around, while substr has already cut the piece to what is left.
        next += pending.size();
        while (!pending.empty()) {
            const Decode_result result = decoder.decode(pending);
            // Checked before remove_prefix, which is undefined for more than the view holds. It is
            // an EXPECT because the ASSERT macros return without a value and cannot stand in a
            // function that returns an Outcome.
            EXPECT_LE(result.consumed, pending.size());
            pending.remove_prefix(result.consumed);
            if (result.status == Decode_status::malformed) {
                outcome.malformed = true;
                return outcome;
            }
            // One piece may hold several messages, so the inner loop goes on with the bytes behind
            // this one. A request for more must come with the piece used up.
            if (result.status == Decode_status::message)
                outcome.messages.push_back(decoder.message());
            else
                EXPECT_TRUE(pending.empty()) << "more is needed, but not every byte was taken";
        }
    }
    outcome.between_messages = decoder.between_messages();
    return outcome;
}

void expect_deltas(const Board_message& message, const std::vector<Cell_delta>& expected)
{
    // A failed ASSERT leaves this helper but not the test that called it. The size check has to
    // come before the loop, which indexes both lists by the expected length.
    ASSERT_TRUE(message.compact);
    ASSERT_EQ(message.deltas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(message.deltas[i].index, expected[i].index) << i;
        EXPECT_EQ(message.deltas[i].mask, expected[i].mask) << i;
        EXPECT_EQ(named_fields(message.deltas[i]), named_fields(expected[i])) << i;
    }
}

}  // namespace

// Sends two cells from the ends of the ranges through each single field and through all of them at
// once. The length shows that unnamed fields cost no bytes, the decoded delta that named ones
// survive.
TEST(Compact_cell, EachFieldTakesItsBytesAndComesBack)
{
    Compact_cell extremes;
    extremes.owner = 5;
    extremes.troops = -256;
    extremes.is_base = 1;
    extremes.base_size = 25600;
    extremes.vectors = 63;
    extremes.height = -25600;
    Compact_cell others;
    others.owner = -1;
    others.troops = 25600;
    others.base_size = 0;
    others.vectors = 0b100001;
    others.height = 25600;
    // The base takes three bytes, one for the flag and two for the size, and all fields together 1
    // + 2 + 3 + 1 + 2 = 9.
    const struct {
        std::uint8_t mask;
        std::size_t bytes;  // after the index and the mask
    } cases[] = {
        {compact_owner, 1}, {compact_troops, 2}, {compact_base, 3}, {compact_vectors, 1}, {compact_height, 2},
        {compact_fields, 9},
    };
    for (const auto& c : cases)
        for (const Compact_cell& cell : {extremes, others}) {
            // The cast makes the trace print a number; a std::uint8_t would be written as a
            // character.
            SCOPED_TRACE(static_cast<int>(c.mask));
            const Cell_delta delta{1539, c.mask, cell};
            const std::string bytes = encode_compact_update({&delta, 1});
            // The 3 is two bytes of index and one of mask. A delta of troops alone is thus 3 + 2 =
            // 5 bytes longer than an empty update.
            EXPECT_EQ(bytes.size(), encode_update({}).size() + 3 + c.bytes);  // the count is one digit either way
            const Outcome read = decode_compact(bytes);
            ASSERT_FALSE(read.malformed);
            ASSERT_EQ(read.messages.size(), 1u);
            expect_deltas(read.messages[0], {delta});
        }
}

// The fixed point counts in steps of 1/256, rounded to the nearest: 37.3 * 256 = 9548.8 becomes
// 9549, and 99.998 * 256 = 25599.488 becomes 25599. Troops of 0.001 come to 0.256 and would round
// to 0, but are raised to 1. A height of -0.001 gets no such lift and becomes 0.
TEST(Compact_cell, FixedPointKeepsWhatTheClientShows)
{
    const struct {
        double troops, height, base_size;
        std::int16_t fixed_troops, fixed_height, fixed_base;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {100, 100, 100, 25600, 25600, 25600},
        {0.001, -100, 0, 1, -25600, 0},  // a speck of troops still holds its cell
        {-0.02, -0.001, 99.998, -5, 0, 25599},
        {37.3, 12.5, 63.1, 9549, 3200, 16154},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.troops);
        Cell_record record;
        record.troops = c.troops;
        record.height = c.height;
        record.base_size = c.base_size;
        record.is_base = 1;
        record.owner = 3;
        // Entry d goes to bit d, so entries 0, 3 and 5 give 1 + 8 + 32 = 0b101001. The pattern is
        // not symmetric: filled in from the other end it would read 0b100101.
        record.vectors = {true, false, false, true, false, true};
        const Compact_cell cell = compact_of(record);
        EXPECT_EQ(cell.troops, c.fixed_troops);
        EXPECT_EQ(cell.height, c.fixed_height);
        EXPECT_EQ(cell.base_size, c.fixed_base);
        EXPECT_EQ(cell.vectors, 0b101001);
        EXPECT_EQ(cell.owner, 3);
        // Within half a step, or one step where a speck is raised to it.
        EXPECT_NEAR(troops_of(cell), c.troops, 1.0 / 256);
        // Rounding to the nearest step is off by at most half of 1/256; the tiny extra leaves room
        // for floating-point error in the comparison.
        EXPECT_NEAR(height_of(cell), c.height, 1.0 / 512 + 1e-12);
        EXPECT_NEAR(base_size_of(cell), c.base_size, 1.0 / 512 + 1e-12);
    }
    // What changed is told field by field, on the fixed-point values.
    Compact_cell a;
    // The original stays as it is while the copy gathers changes, so each expected mask contains
    // the one before. A change of the base size alone is enough to name the base field.
    Compact_cell b = a;
    EXPECT_EQ(changed_fields(a, b), 0);
    b.troops = 1;
    b.vectors = 4;
    EXPECT_EQ(changed_fields(a, b), compact_troops | compact_vectors);
    b.base_size = 3;
    EXPECT_EQ(changed_fields(a, b), compact_troops | compact_vectors | compact_base);
    EXPECT_EQ(board_mask(Compact_cell{}), 0);
}

TEST(Compact_cell, EveryMessageWholeSplitAtEveryByteAndByteByByte)
{
    const auto board = numbered_board();
    // A compact board is read back as one delta per cell, in board order, with the mask that
    // board_mask gives. The expected list is built the same way, so it suits the same check as the
    // updates.
    std::vector<Cell_delta> board_deltas;
    for (int i = 0; i < board_records; ++i)
        board_deltas.push_back({static_cast<std::uint16_t>(i), board_mask(board[i]), board[i]});
    const auto three = numbered_deltas(3);
    const auto many = numbered_deltas(board_records);
    const struct {
        const char* name;
        std::string bytes;
        Board_message::Kind kind;
        Board_header header;
        std::vector<Cell_delta> deltas;
    } cases[] = {
        {"whole board", encode_compact_new_board({true, true}, board), Board_message::Kind::new_board, {true, true},
         board_deltas},
        {"empty update", encode_compact_update({}), Board_message::Kind::update, {}, {}},
        {"update of three", encode_compact_update(three), Board_message::Kind::update, {}, three},
        {"update of every cell", encode_compact_update(many), Board_message::Kind::update, {}, many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message between an extension line and a shut-down, as a stream carries it.
        const std::string stream = encode_game_clock(12) + c.bytes + encode_shut_down();
        // Besides whole and byte by byte, the odd sizes 5 and 7 drift against the fields, so
        // pieces end in the middle of an index or a two-byte value.
        std::vector<std::size_t> pieces{SIZE_MAX, 1, 2, 5, 7};
        for (const std::size_t piece : pieces) {
            SCOPED_TRACE(piece);
            const Outcome read = decode_compact(stream, piece);
            ASSERT_FALSE(read.malformed);
            ASSERT_EQ(read.messages.size(), 3u);
            EXPECT_EQ(read.messages[0].kind, Board_message::Kind::extension);
            EXPECT_EQ(read.messages[1].kind, c.kind);
            if (c.kind == Board_message::Kind::new_board) {
                EXPECT_EQ(read.messages[1].header, c.header);
            }
            expect_deltas(read.messages[1], c.deltas);
            EXPECT_EQ(read.messages[2].kind, Board_message::Kind::shut_down);
        }
        // Split in two at every byte of the message.
        for (std::size_t cut = 0; cut < c.bytes.size(); cut += c.bytes.size() > 2000 ? 7 : 1) {
            // A fresh decoder for each cut, as the state left by the last one must not help. Cut 0
            // feeds an empty first part, which must take nothing and ask for more. The last cut
            // leaves one byte, so the second part is never empty.
            Board_message_decoder decoder;
            decoder.use_compact();
            const Decode_result first = decoder.decode(std::string_view(c.bytes).substr(0, cut));
            ASSERT_EQ(first.status, Decode_status::need_more) << "cut at " << cut;
            ASSERT_EQ(first.consumed, cut);
            const Decode_result second = decoder.decode(std::string_view(c.bytes).substr(cut));
            ASSERT_EQ(second.status, Decode_status::message) << "cut at " << cut;
            ASSERT_EQ(cut + second.consumed, c.bytes.size()) << "cut at " << cut;
            expect_deltas(decoder.message(), c.deltas);
        }
    }
}

TEST(Compact_cell, CorruptAndCutOffStreams)
{
    // Keeps the word and its line feed from a real empty update and puts a count of 1 behind them,
    // so each case below supplies the bytes of a single cell.
    const std::string head = encode_compact_update({}).substr(0, std::string_view("update-board\n").size()) + "1\n";
    auto update_of = [&head](std::initializer_list<int> bytes) {
        std::string out = head;
        for (int b : bytes)
            out += static_cast<char>(b);
        return out;
    };
    const Cell_record full_form{};
    std::string full_record;
    append_record(full_record, full_form);
    // Two-byte values have the low byte first: 0x04, 0x06 is 0x0604 = 1540, one past the last
    // index, and 0x01, 0x64 is 0x6401 = 25601, one step above 100. The cut board has 1539 zero
    // masks, one byte for each cell at reset values, and so lacks its last cell.
    const struct {
        const char* name;
        std::string bytes;
        bool malformed;  // else cut off: the decoder waits inside a message
    } cases[] = {
        {"unknown field bit", update_of({0, 0, 0x20}), true},
        {"nothing changed", update_of({0, 0, 0}), true},
        {"index past the board", update_of({0x04, 0x06, compact_owner, 0}), true},  // 1540
        {"owner 6", update_of({1, 0, compact_owner, 6}), true},
        {"owner -2", update_of({1, 0, compact_owner, 0xFE}), true},
        {"troops past 100", update_of({1, 0, compact_troops, 0x01, 0x64}), true},  // 25601
        {"troops below -1", update_of({1, 0, compact_troops, 0xFF, 0xFE}), true},  // -257
        {"base neither 0 nor 1", update_of({1, 0, compact_base, 2, 0, 0}), true},
        {"negative base", update_of({1, 0, compact_base, 1, 0xFF, 0xFF}), true},
        {"vectors past the six", update_of({1, 0, compact_vectors, 64}), true},
        {"height past 100", update_of({1, 0, compact_height, 0x01, 0x64}), true},
        {"a full-form record", head + full_record, true},
        {"board cell of unknown field", "new-board\n0 0\n" + std::string(1, '\x40'), true},
        {"cut in the index", update_of({1}), false},
        {"cut after the mask", update_of({1, 0, compact_troops | compact_height}), false},
        {"cut in a field", update_of({1, 0, compact_troops, 0x10}), false},
        {"cut in a board", "new-board\n1 0\n" + std::string(1539, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {SIZE_MAX, std::size_t{1}}) {
            const Outcome read = decode_compact(c.bytes, piece);
            EXPECT_EQ(read.malformed, c.malformed);
            EXPECT_TRUE(read.messages.empty());
            // The state is asked for just in the cut-off cases, since decode_compact returns at
            // malformed bytes before it reads it.
            if (!c.malformed) {
                EXPECT_FALSE(read.between_messages);
            }
        }
    }
}

TEST(Compact_cell, TheFullFormStaysUntilTheDecoderIsSwitched)
{
    const auto deltas = numbered_deltas(2);
    const std::string compact = encode_compact_update(deltas);
    // The two deltas take 4 and 5 bytes, less than one full record. The unswitched decoder is
    // therefore still waiting for the rest of the first record and has not yet looked for its
    // magic.
    Board_message_decoder decoder;
    // Read as the full form, the compact cells are no record.
    EXPECT_EQ(decoder.decode(compact).status, Decode_status::need_more);
    Board_message_decoder switched;
    switched.use_compact();
    const Decode_result result = switched.decode(compact);
    ASSERT_EQ(result.status, Decode_status::message);
    expect_deltas(switched.message(), deltas);
}
