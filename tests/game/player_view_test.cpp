// The server's view of one player on boards made for the purpose: what a
// cell behind the fog carries, when a capture there reaches the player, the
// order of the records that lift the fog, and that nothing unchanged goes.
#include "game/cell_record.h"
#include "game/player_view.h"
#include "protocol/board_message_decoder.h"
#include "tests/support/board_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

std::vector<protocol::Cell_record> records_of(const std::string& bytes)
{
    protocol::Board_message_decoder decoder;
    const protocol::Decode_result result = decoder.decode(bytes);
    EXPECT_EQ(result.status, protocol::Decode_status::message);
    return decoder.message().records;
}

struct Fogged : ::testing::Test {
    std::unique_ptr<Board> server = std::make_unique<Board>();
    Player_view view{0, Board_form::full};
    Board_client client{0, false};

    void SetUp() override
    {
        server->initialise(true, false, false, false);
        for (Cell& c : server->cells)
            c.height = 10;
        hold(5, 5, 0, 40);
        hold(30, 10, 1, 60);
        server->cell(30, 10).vectors[2] = true;
        client.read(view.encode_board(*server));
    }
    Cell& hold(int column, int row, int side, double troops)
    {
        Cell& c = server->cell(column, row);
        c.owner = side;
        c.troops = troops;
        return c;
    }
    std::vector<protocol::Cell_record> update()
    {
        const std::string bytes = view.encode_update(*server);
        client.read(bytes);
        return records_of(bytes);
    }
};

}  // namespace

TEST_F(Fogged, AWholeBoardCarriesOnlyWhereEachCellIs)
{
    const std::string bytes = Player_view(0, Board_form::full).encode_board(*server);
    const auto records = records_of(bytes);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(cell_count));
    for (int i = 0; i < cell_count; ++i) {
        protocol::Cell_record blank;
        blank.column = i % columns;
        blank.row = i / columns;
        blank.x = server->cells[i].x;
        blank.y = server->cells[i].y;
        ASSERT_EQ(records[i], blank) << i;
    }
    // Without explore and hidden vectors the bytes are the first form's own.
    server->explore = false;
    EXPECT_EQ(Player_view(0, Board_form::full).encode_board(*server), server->encode_board());
}

TEST_F(Fogged, TheRevealSendsWhatItUncoversAheadOfTheCellThatUncoversIt)
{
    const auto first = update();
    // The own cell's 7 x 5 window: the cells whose true record is not blank
    // come first, then the own cell itself; nothing from beyond the window.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().column, 5);
    EXPECT_EQ(first.back().row, 5);
    EXPECT_EQ(first.back().owner, 0);
    for (const auto& r : first) {
        EXPECT_LE(std::abs(r.column - 5), 3);
        EXPECT_LE(std::abs(r.row - 5), 2);
        EXPECT_EQ(r.height, 10);
    }
    EXPECT_EQ(static_cast<int>(first.size()), 7 * 5);
    EXPECT_TRUE(update().empty());  // nothing changed
}

TEST_F(Fogged, ACaptureBehindTheFogReachesThePlayerOnlyWhenItIsVisible)
{
    update();
    hold(30, 10, 2, 10);  // captured far away
    server->cell(30, 10).vectors = {};
    EXPECT_TRUE(update().empty());
    hold(31, 10, 2, 15);
    EXPECT_TRUE(update().empty());
    // The player's troops reach (27, 10): the capture comes ahead of them.
    hold(27, 10, 0, 5);
    const auto seen = update();
    std::vector<std::pair<int, int>> order;
    for (const auto& r : seen)
        order.push_back({r.column, r.row});
    const auto at = [&order](int column, int row) {
        return std::find(order.begin(), order.end(), std::make_pair(column, row)) - order.begin();
    };
    ASSERT_LT(at(30, 10), static_cast<long>(order.size()));
    EXPECT_LT(at(30, 10), at(27, 10));
    EXPECT_EQ(at(31, 10), static_cast<long>(order.size()));  // four columns off: still fogged
    EXPECT_EQ(seen[at(30, 10)].owner, 2);
    EXPECT_EQ(seen[at(30, 10)].troops, 10);
    EXPECT_EQ(client.board->cell(30, 10).owner, 2);
    EXPECT_TRUE(client.board->cell(30, 10).explored);
    EXPECT_FALSE(client.board->cell(31, 10).explored);
    EXPECT_EQ(client.leaks, 0);
}

TEST_F(Fogged, OnlyAFieldTheClientStoresMakesARecord)
{
    update();
    Cell& own = server->cell(5, 5);
    own.clear_vectors();  // none were set: changed, but nothing to send
    EXPECT_TRUE(update().empty());
    own.troops -= 0.02;  // attrition
    const auto worn = update();
    ASSERT_EQ(worn.size(), 1u);
    EXPECT_EQ(worn[0].troops, 40 - 0.02);
    // The compact form stores troops to 1/256: a smaller loss is no change yet.
    Player_view compact(0, Board_form::compact);
    Board_client compact_client(0, true);
    compact_client.read(compact.encode_board(*server));
    compact_client.read(compact.encode_update(*server));
    own.troops -= 0.001;
    compact_client.read(compact.encode_update(*server));
    EXPECT_EQ(compact_client.last_count, 0);
    own.troops -= 0.01;
    compact_client.read(compact.encode_update(*server));
    EXPECT_EQ(compact_client.last_count, 1);
}

TEST(Player_view, HiddenEnemyVectorsAreNotSent)
{
    auto server = std::make_unique<Board>();
    server->initialise(false, true, false, false);
    const struct {
        int owner;
        double troops;
        bool sent;
    } cases[] = {{1, 0, false}, {-1, 0, false}, {1, 30, true}, {0, 0, true}};
    int column = 0;
    for (const auto& c : cases) {
        Cell& cell = server->cell(column++, 3);
        cell.owner = c.owner;
        cell.troops = c.troops;
        cell.vectors[4] = true;
    }
    const auto records = [&] {
        protocol::Board_message_decoder decoder;
        decoder.decode(Player_view(0, Board_form::full).encode_board(*server));
        return decoder.message().records;
    }();
    column = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(records[3 * columns + column].vectors[4], c.sent) << "owner " << c.owner << " troops " << c.troops;
        ++column;
    }
}
