// Six computer players play, and each player's client is fed by the
// server's view of that player, in the full form and the compact one,
// beside a client that is sent every cell's true record every tick. After
// every tick each fed client shows, cell for cell, what the fully fed one
// shows; no record ever tells an unexplored cell anything.
#include "game/cell_record.h"
#include "game/player_view.h"
#include "protocol/encode.h"
#include "tests/support/board_client.h"
#include "tests/support/match.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// The server's board as a client that is sent everything would hold it.
class Fully_fed {
public:
    explicit Fully_fed(int side) { board->own_side = side; }

    void whole_board(const Board& server)
    {
        std::vector<protocol::Cell_record> records;
        for (const Cell& c : server.cells)
            records.push_back(record_of(c));
        board->store_board({server.explore, server.hide_enemy_vectors}, records);
    }
    void update(const Board& server)
    {
        std::vector<protocol::Cell_record> records;
        for (const Cell& c : server.cells)
            records.push_back(record_of(c));
        std::vector<const Cell*> touched;
        board->store_update(records, touched);
    }
    Cell_picture picture(int index, bool exact) const { return picture_of(*board, board->cells[index], exact); }

    std::unique_ptr<Board> board = std::make_unique<Board>();
};

struct Fed_side {
    int side;
    Fully_fed reference;
    Player_view full_view;
    Player_view compact_view;
    Board_client full_client;
    Board_client compact_client;

    explicit Fed_side(int s)
        : side(s), reference(s), full_view(s, Board_form::full), compact_view(s, Board_form::compact),
          full_client(s, false), compact_client(s, true)
    {
    }
};

}  // namespace

TEST(Player_view, EveryClientShowsWhatAFullyFedClientShowsAfterEveryTick)
{
    const struct {
        bool explore, hide;
    } cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "explore " << c.explore << " hide " << c.hide);
        Match_rules rules;
        rules.sides = {0, 1, 2, 3, 4, 5};
        rules.bases = 2;
        rules.explore = c.explore;
        rules.hide_enemy_vectors = c.hide;
        rules.tick_limit = 160;
        Match match(rules, 41);
        for (int side : rules.sides)
            match.set_brain(side, 3, 100 + side);
        std::vector<std::unique_ptr<Fed_side>> fed;
        for (int side : rules.sides) {
            fed.push_back(std::make_unique<Fed_side>(side));
            Fed_side& f = *fed.back();
            f.reference.whole_board(match.board());
            f.full_client.read(f.full_view.encode_board(match.board()));
            f.compact_client.read(f.compact_view.encode_board(match.board()));
        }
        int sent = 0;
        int explored_at_end = 0;
        while (match.step()) {
            for (auto& f : fed) {
                f->reference.update(match.board());
                f->full_client.read(f->full_view.encode_update(match.board()));
                f->compact_client.read(f->compact_view.encode_update(match.board()));
                sent += f->full_client.last_count;
                for (int i = 0; i < cell_count; ++i) {
                    ASSERT_EQ(f->full_client.picture(i), f->reference.picture(i, true))
                        << "side " << f->side << " tick " << match.ticks() << " cell " << i;
                    ASSERT_EQ(f->compact_client.picture(i), f->reference.picture(i, false))
                        << "side " << f->side << " tick " << match.ticks() << " cell " << i;
                }
                ASSERT_EQ(f->full_client.leaks, 0) << "side " << f->side;
                ASSERT_EQ(f->compact_client.leaks, 0) << "side " << f->side;
            }
        }
        for (auto& f : fed)
            for (int i = 0; i < cell_count; ++i)
                explored_at_end += f->full_client.board->cells[i].explored ? 1 : 0;
        EXPECT_EQ(match.ticks(), rules.tick_limit);
        EXPECT_GT(sent, 0);
        if (c.explore) {
            // The fog stood somewhere and lifted somewhere.
            EXPECT_GT(explored_at_end, 0);
            EXPECT_LT(explored_at_end, 6 * cell_count);
        }
    }
}
