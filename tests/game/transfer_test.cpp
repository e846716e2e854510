// The board on the wire: cells as records, whole boards and updates, the
// explore reveal, the cells an update reports for drawing and the refusal of
// broken records.
#include "game/board.h"
#include "game/cell_record.h"
#include "protocol/board_message_decoder.h"
#include "protocol/cell_record.h"
#include "protocol/words.h"

#include "tests/support/little_endian.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace hexmarch;

namespace {

// A cell's place, for comparing the cells an update reports.
struct Place {
    int column;
    int row;
    friend bool operator==(const Place&, const Place&) = default;
};

// Keeps the order and any repeats, since the tests compare both: a cell reported twice gives two
// equal places.
std::vector<Place> places(const std::vector<const Cell*>& cells)
{
    std::vector<Place> found;
    for (const Cell* cell : cells)
        found.push_back({cell->column, cell->row});
    return found;
}

// The one message that bytes hold, decoded as the client decodes it.
protocol::Board_message decoded(const std::string& bytes)
{
    protocol::Board_message_decoder decoder;
    const protocol::Decode_result result = decoder.decode(bytes);
    EXPECT_EQ(result.status, protocol::Decode_status::message);
    // The decoder must use up the whole input: a byte left over would mean that the message's
    // length and its record count disagree.
    EXPECT_EQ(result.consumed, bytes.size());
    return decoder.message();
}

using hexmarch::testing::le32;
using hexmarch::testing::le64;

// The record of a plain cell at (column, row) held by owner.
Cell cell_at(int column, int row, int owner, double troops)
{
    Cell cell;
    cell.column = column;
    cell.row = row;
    cell.x = column * column_pitch;
    // The pixel position has to fit the column and row, or the record is refused. Odd columns sit
    // lower by the shift: cell (5, 2) lands at x 90 and y 60, while (6, 6) lands at 108 and 144.
    cell.y = row * row_pitch + (column % 2 == 1 ? odd_column_shift : 0);
    cell.owner = owner;
    cell.troops = troops;
    return cell;
}

// The 64 bytes of a cell.
std::string wire_record(const Cell& cell)
{
    std::string bytes;
    protocol::append_record(bytes, record_of(cell));
    return bytes;
}

// Overwrites as many bytes as it is given, so a record stays 64 bytes long and the later fields
// keep their offsets.
void patch(std::string& record, int offset, const std::string& bytes) { record.replace(offset, bytes.size(), bytes); }

// Every field that a record carries, for whole-board comparisons.
auto carried(const Cell& c)
{
    // The tuple holds copies, so it may outlive the cell. The changed, marching, explored and
    // revealed flags and the march timer are left out because they do not travel.
    return std::tuple(c.column, c.row, c.owner, c.is_base, c.troops, c.height, c.base_size, c.x, c.y, c.vectors);
}

// A server board in which every carried field differs from cell to cell.
std::unique_ptr<Board> varied_board(bool explore, bool hide)
{
    auto board = std::make_unique<Board>();
    board->explore = explore;
    board->hide_enemy_vectors = hide;
    for (int i = 0; i < cell_count; ++i) {
        Cell& c = board->cells[i];
        // Runs from -1 to 5, the whole range of owners a record may name. The other values also
        // stay inside the accepted ranges, or reading the board back would drop cells: troops end
        // near 95.3 at cell 1539, and heights run from about -99.7 to 99.3.
        c.owner = i % 7 - 1;
        c.is_base = i % 5 == 0 ? 1 : 0;
        c.troops = i * 0.0625 - 0.9;  // attrition leaves a little below 0
        c.height = (i % 200) - 100 + 1.0 / 3;
        c.base_size = c.is_base ? 100 - i * 0.01 : 0;
        // The six low bits of the index become the directions: cell 5, binary 000101, has vectors
        // 0 and 2.
        for (int d = 0; d < 6; ++d)
            c.vectors[d] = ((i >> d) & 1) != 0;
        // This and the next two lines set state that a record does not carry; only encode_changes
        // looks at the changed flag.
        c.changed = i % 3 == 0;
        c.marching = true;
        c.march_timer = 7;
    }
    return board;
}

}  // namespace

// Pins every offset against bytes written out by hand, then reads the same bytes back. The four
// zero bytes after is_base put troops at offset 24, and two more after the vectors fill the record
// up to 64.
TEST(CellRecord, LayoutFieldByField)
{
    Cell cell = cell_at(5, 2, -1, 1.5);
    cell.is_base = 1;
    cell.height = -2.25;
    cell.base_size = 100;
    cell.vectors = {true, false, true, false, false, true};
    cell.changed = cell.marching = cell.explored = cell.revealed = true;  // not carried

    const std::string expected = std::string("\x4E\x61\xBC\x00", 4) + le32(5) + le32(2) + "\xFF\xFF\xFF\xFF" +
                                 le32(1) + std::string(4, '\0') + le64(1.5) + le64(-2.25) + le64(100) + le32(90) +
                                 le32(60) + std::string("\1\0\1\0\0\1", 6) + std::string(2, '\0');
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(wire_record(cell), expected);

    Cell parsed;
    protocol::Cell_record record;
    ASSERT_TRUE(protocol::decode_record(reinterpret_cast<const unsigned char*>(expected.data()), record));
    store_record(record, parsed);
    EXPECT_EQ(carried(parsed), carried(cell));
    // The source cell had all four flags set, so a flag found here would have leaked through the
    // record.
    EXPECT_FALSE(parsed.changed || parsed.marching || parsed.explored || parsed.revealed);
}

TEST(Transfer, WholeBoardBytes)
{
    const auto board = varied_board(true, false);
    board->cells[0].owner = -1;
    const std::string bytes = board->encode_board();
    // A 14-byte head and 1540 records of 64 bytes: 14 + 98560 = 98574.
    ASSERT_EQ(bytes.size(), 98574u);
    EXPECT_EQ(bytes.substr(0, 14), std::string(protocol::new_board_word) + "\n1 0\n");
    for (int i = 0; i < cell_count; ++i) {
        // Records follow each other without separators, so record i starts at 14 + 64 * i; record
        // 1 starts at byte 78.
        const std::string record = bytes.substr(14 + 64 * i, 64);
        ASSERT_EQ(record.substr(0, 4), std::string("\x4E\x61\xBC\x00", 4)) << "record " << i;
        ASSERT_EQ(record, wire_record(board->cells[i])) << "record " << i << " out of index order";
    }
    // The owner field is at offset 12 of the record, and -1 travels as four 0xFF bytes.
    EXPECT_EQ(bytes.substr(14 + 12, 4), "\xFF\xFF\xFF\xFF");
}

TEST(Transfer, WholeBoardReadBackEqualsTheOriginal)
{
    const struct {
        bool explore;
        bool hide;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "explore " << c.explore << " hide " << c.hide);
        const auto server = varied_board(c.explore, c.hide);
        auto client = std::make_unique<Board>();
        // The client starts with both settings opposite to the server's, so they can only match
        // afterwards if the header was applied.
        client->explore = !c.explore;
        client->hide_enemy_vectors = !c.hide;
        for (Cell& cell : client->cells) {  // left over from an earlier game
            // Also the opposite of what is expected below: a new board starts unexplored with
            // explore on and fully explored with it off.
            cell.explored = c.explore;
            cell.revealed = true;
            cell.owner = 4;
        }

        const protocol::Board_message message = decoded(server->encode_board());
        ASSERT_EQ(message.kind, protocol::Board_message::Kind::new_board);
        client->store_board(message.header, message.records);

        EXPECT_EQ(client->explore, c.explore);
        EXPECT_EQ(client->hide_enemy_vectors, c.hide);
        for (int i = 0; i < cell_count; ++i) {
            const Cell& cell = client->cells[i];
            ASSERT_EQ(carried(cell), carried(server->cells[i])) << "cell " << i;
            ASSERT_EQ(cell.explored, !c.explore) << "cell " << i;
            ASSERT_FALSE(cell.revealed) << "cell " << i;
        }
    }
}

TEST(Transfer, UpdateCarriesTheChangedCellsInIndexOrder)
{
    const std::string update_head = std::string(protocol::update_board_word) + "\n";
    auto board = std::make_unique<Board>();
    // An update without changes is still a complete message, with a count of 0 and no records.
    EXPECT_EQ(board->encode_changes(), update_head + "0\n");

    // Marked out of order on purpose: the records must come out as 0, 777, 1539, whatever order
    // the cells changed in.
    for (const int i : {1539, 0, 777})
        board->cells[i].changed = true;
    EXPECT_EQ(board->encode_changes(), update_head + "3\n" + wire_record(board->cells[0]) +
                                           wire_record(board->cells[777]) + wire_record(board->cells[1539]));

    board->clear_changes();
    for (const Cell& cell : board->cells)
        EXPECT_FALSE(cell.changed);
    EXPECT_EQ(board->encode_changes(), update_head + "0\n");
}

TEST(Transfer, ExploreRevealAroundTheFirstOwnCell)
{
    // The reveal reaches three columns and two rows to each side, so (10, 5) opens columns 7 to 13
    // and rows 3 to 7. The two corner cases show it cut off at the board's edges.
    const struct {
        bool explore;
        int column;
        int row;
        int owner;
        int first_column, last_column, first_row, last_row;  // explored afterwards; -1: none
    } cases[] = {
        {true, 10, 5, 3, 7, 13, 3, 7},
        {true, 0, 0, 3, 0, 3, 0, 2},
        {true, 54, 27, 3, 51, 54, 25, 27},
        {true, 10, 5, 2, -1, -1, -1, -1},  // an enemy cell reveals nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.column << ", " << c.row << ") owner " << c.owner);
        auto board = std::make_unique<Board>();
        board->explore = true;
        board->hide_enemy_vectors = true;
        board->own_side = 3;
        for (Cell& cell : board->cells)
            cell.reset(true);

        // These pointers refer to cells inside the board, so they are valid only as long as the
        // board lives.
        std::vector<const Cell*> touched;
        board->store_update(std::vector{record_of(cell_at(c.column, c.row, c.owner, 5))}, touched);

        std::vector<Place> expected;
        // Rows outside, columns inside: the comparison below depends on the order, and the reveal
        // reports its cells row by row.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // With the bounds at -1 no column passes both tests, so the enemy case expects
                // nothing to be explored.
                const bool inside = column >= c.first_column && column <= c.last_column && row >= c.first_row &&
                                    row <= c.last_row;
                ASSERT_EQ(board->cell(column, row).explored, inside) << column << ", " << row;
                const bool target = column == c.column && row == c.row;
                // Only the cell that set off the reveal is marked revealed; its neighbours are
                // merely explored.
                ASSERT_EQ(board->cell(column, row).revealed, target && inside) << column << ", " << row;
                if (inside && !target)
                    expected.push_back({column, row});
            }
        // The target is kept out of the loop above because it is reported last, and it is reported
        // even when nothing was revealed.
        expected.push_back({c.column, c.row});
        EXPECT_EQ(places(touched), expected) << "each newly explored cell, then the target";

        // Once only: a cell hidden again by hand stays hidden at the next record.
        if (c.first_column < 0)
            continue;
        // The first corner of the opened area. In the (0, 0) case this is the target itself, which
        // must stay hidden just the same.
        Cell& neighbour = board->cell(c.first_column, c.first_row);
        neighbour.explored = false;
        touched.clear();
        board->store_update(std::vector{record_of(cell_at(c.column, c.row, c.owner, 6))}, touched);
        EXPECT_FALSE(neighbour.explored);
        EXPECT_EQ(places(touched), (std::vector<Place>{{c.column, c.row}}));
    }
}

TEST(Transfer, UpdateReportsEveryRecordInOrderAndExploreOffNeverTouchesExplored)
{
    auto board = std::make_unique<Board>();
    board->explore = false;
    board->own_side = 1;
    for (Cell& cell : board->cells)
        cell.reset(false);
    // Within three columns and two rows of (11, 11), whose own-side record comes first in the
    // update below.
    board->cell(12, 12).explored = false;  // would be revealed with explore on
    Cell later = cell_at(4, 4, 2, 20);
    later.vectors[5] = true;

    std::vector<const Cell*> touched;
    board->store_update(std::vector{record_of(cell_at(11, 11, 1, 9)), record_of(cell_at(0, 0, 1, 9)),
                                    record_of(cell_at(4, 4, 1, 10)), record_of(later)},
                        touched);
    EXPECT_FALSE(board->cell(12, 12).explored);
    EXPECT_FALSE(board->cell(11, 11).revealed);
    // The same cell twice: both apply, in order.
    EXPECT_EQ(carried(board->cell(4, 4)), carried(later));
    // Reports are per record, not per cell, so (4, 4) is listed twice.
    EXPECT_EQ(places(touched), (std::vector<Place>{{11, 11}, {0, 0}, {4, 4}, {4, 4}}));
}

namespace {

// Ways a record can be broken that the reader must refuse: (offset, bytes).
const std::pair<const char*, std::pair<int, std::string>> broken_records[] = {
    {"column 55", {4, le32(55)}},
    {"column -1", {4, le32(0xFFFFFFFF)}},
    {"row 28", {8, le32(28)}},
    {"row -2", {8, le32(0xFFFFFFFE)}},
    {"owner 6", {12, le32(6)}},
    {"owner -2", {12, le32(0xFFFFFFFE)}},
    {"is_base 2", {16, le32(2)}},
    {"troops NaN", {24, le64(std::numeric_limits<double>::quiet_NaN())}},
    {"height infinite", {32, le64(std::numeric_limits<double>::infinity())}},
    {"base_size minus infinite", {40, le64(-std::numeric_limits<double>::infinity())}},
    // Finite, but the renderer's arithmetic on them would overflow or underflow.
    {"height denormal", {32, le64(std::numeric_limits<double>::denorm_min())}},
    {"troops tiny", {24, le64(1e-307)}},
    {"height huge", {32, le64(-1e308)}},
    {"troops huge", {24, le64(1e308)}},
    // Drawable, but the rules never produce them, and the renderer's pixel
    // and colour arithmetic is only sound inside the rules' ranges.
    {"x of another cell", {48, le32(7 * 18)}},
    {"y one pixel off", {52, le32(6 * 24 + 1)}},
    {"x near 2^31", {48, le32(0x7FFFFFF0)}},
    {"height 143", {32, le64(143)}},
    {"height -100.5", {32, le64(-100.5)}},
    {"height 1e6", {32, le64(1e6)}},
    {"troops 100.01", {24, le64(100.01)}},
    {"troops 1e6", {24, le64(1e6)}},
    {"troops -1.5", {24, le64(-1.5)}},
    {"base_size 101", {40, le64(101)}},
    {"base_size -1", {40, le64(-1)}},
};


// The record that 64 bytes hold, magic and all.
protocol::Cell_record parsed(const std::string& bytes)
{
    protocol::Cell_record record;
    // Decoding succeeds even for the broken records, as their magic is intact. Refusing bad values
    // is left to store_update and store_board, which is what the tests below exercise.
    EXPECT_TRUE(protocol::decode_record(reinterpret_cast<const unsigned char*>(bytes.data()), record));
    return record;
}

}  // namespace

TEST(Transfer, BrokenUpdateRecordIsSkippedAndTheNextStillApplies)
{
    for (const auto& [name, field] : broken_records) {
        SCOPED_TRACE(name);
        auto board = std::make_unique<Board>();
        board->explore = true;
        board->own_side = 0;

        // The broken record names the player's own cell with explore on, so if it were applied it
        // would show twice: as 77 troops and as a revealed area.
        std::string broken = wire_record(cell_at(6, 6, 0, 77));
        patch(broken, field.first, field.second);
        // Held by side 1, not the own side 0, so this record reveals nothing and any explored cell
        // must come from the broken one.
        std::string good = wire_record(cell_at(7, 7, 1, 33));
        // The vectors start at offset 56, so this is direction 2, checked further down.
        good[56 + 2] = 7;  // any non-zero vector byte means set
        std::vector<const Cell*> touched;
        board->store_update(std::vector{parsed(broken), parsed(good)}, touched);

        for (const Cell& cell : board->cells) {
            const bool good_cell = cell.column == 7 && cell.row == 7;
            ASSERT_EQ(cell.troops, good_cell ? 33 : 0) << cell.column << ", " << cell.row;
            ASSERT_FALSE(cell.explored) << "the broken own cell revealed its surroundings";
        }
        EXPECT_TRUE(board->cell(7, 7).vectors[2]);
        EXPECT_EQ(places(touched), (std::vector<Place>{{7, 7}}));
    }
}

// The counterpart to the broken records: the limits themselves must pass. Troops of 100 are
// applied where 100.01 is refused, and a height of -100 where -100.5 is refused.
TEST(Transfer, RecordsAtTheEdgesOfTheRulesRangesAreApplied)
{
    struct Edge {
        const char* name;
        double troops;
        double height;
        double base_size;
    };
    const Edge edges[] = {
        {"full cell on the highest hill", 100, 100, 100},
        {"attrition just below 0 in the deepest water", -1, -100, 0},
        {"a scuttled base", 0.25, -0.5, 10},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        Board board;
        board.explore = false;
        // The last column, the last row and the highest side; column 55, row 28 and owner 6 are
        // the refused values just beyond.
        Cell sent = cell_at(54, 27, 5, edge.troops);
        sent.height = edge.height;
        sent.base_size = edge.base_size;
        // A scuttled base of size 10 still counts as a base; size 0 means none.
        sent.is_base = edge.base_size > 0 ? 1 : 0;
        std::vector<const Cell*> touched;
        board.store_update(std::vector{parsed(wire_record(sent))}, touched);
        EXPECT_EQ(places(touched), (std::vector<Place>{{54, 27}}));
        EXPECT_EQ(carried(board.cell(54, 27)), carried(sent));
    }
}

// A whole board differs from an update here: the refused cell must not keep what it held before,
// since that belongs to another game.
TEST(Transfer, BrokenRecordInAWholeBoardLeavesThatCellReset)
{
    const auto server = varied_board(false, false);
    std::vector<protocol::Cell_record> records;
    for (const Cell& cell : server->cells)
        records.push_back(record_of(cell));
    constexpr int broken_at = 100;
    const std::string good = wire_record(server->cells[broken_at]);

    for (const auto& [name, field] : broken_records) {
        SCOPED_TRACE(name);
        // A fresh copy for each case, so exactly one record is broken at a time.
        std::vector<protocol::Cell_record> sent = records;
        std::string broken = good;
        patch(broken, field.first, field.second);
        sent[broken_at] = parsed(broken);

        auto client = std::make_unique<Board>();
        client->cells[broken_at].owner = 2;  // from the last game
        client->cells[broken_at].troops = 40;
        client->store_board({false, false}, sent);

        // Resetting a copy must change nothing, which shows that the cell is already in its reset
        // state, position included.
        Cell reset = client->cells[broken_at];
        reset.reset(false);
        EXPECT_EQ(carried(client->cells[broken_at]), carried(reset));
        // Neither the old value nor the sent one: the client held owner 2 with 40 troops, and the
        // server's cell 100 has owner 1 with 5.35.
        EXPECT_EQ(client->cells[broken_at].owner, -1);
        EXPECT_EQ(client->cells[broken_at].troops, 0);
        for (int i = 0; i < cell_count; ++i) {
            if (i != broken_at) {
                ASSERT_EQ(carried(client->cells[i]), carried(server->cells[i])) << "cell " << i;
            }
        }
    }
}

// In a whole board the place in the list decides the cell. A record that is valid in itself but
// names another cell is refused, and neither cell takes its values.
TEST(Transfer, WholeBoardRecordNamingAnotherCellDoesNotMoveTheCell)
{
    const auto server = varied_board(false, false);
    std::vector<protocol::Cell_record> records;
    for (const Cell& cell : server->cells)
        records.push_back(record_of(cell));
    constexpr int misplaced_at = 200;
    // Record 200 claims to be cell (3, 1) at (3, 1)'s pixel box.
    records[misplaced_at] = record_of(cell_at(3, 1, 0, 50));

    auto client = std::make_unique<Board>();
    client->store_board({false, false}, records);

    const Cell& kept = client->cells[misplaced_at];
    // The index comes from the cell's column and row, so this fails if the record overwrote them.
    EXPECT_EQ(kept.index(), misplaced_at);
    EXPECT_EQ(kept.x, server->cells[misplaced_at].x);
    EXPECT_EQ(kept.y, server->cells[misplaced_at].y);
    // The cell is left reset: it gets neither the stray record's side 0 and 50 troops nor the
    // server's own values for cell 200.
    EXPECT_EQ(kept.owner, -1);
    EXPECT_EQ(kept.troops, 0);
    // Cell (3, 1) holds what its own record sent, untouched by the stray one.
    EXPECT_EQ(carried(client->cell(3, 1)), carried(server->cell(3, 1)));
}
