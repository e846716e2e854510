// Twenty minutes of play by six scripted players, with the floating-point
// traps on as the server runs, to show that no rule divides by zero,
// overflows or underflows and that the board stays sound.

#include "common/fp_traps.h"
#include "game/board.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Seeded_random;

namespace {

struct Traps_on {
    Traps_on() { enable_fp_traps(); }
    ~Traps_on() { disable_fp_traps(); }
};

// Plays the side's turn: a few commands on its own cells, as a player would.
void play(Board& board, int side, std::mt19937& choices)
{
    std::vector<Cell*> own;
    for (Cell& c : board.cells)
        if (c.owner == side)
            own.push_back(&c);
    if (own.empty())
        return;
    for (int n = 0; n < 5; ++n) {
        Cell& c = *own[choices() % own.size()];
        const int d = static_cast<int>(choices() % 6);
        const Point at{c.centre().x + neighbour_offsets[d].x / 3, c.centre().y + neighbour_offsets[d].y / 3};
        const int pick = static_cast<int>(choices() % 100);
        if (pick < 45) {
            board.mouse_command(side, 2, at.x, at.y);
        } else if (pick < 80) {
            board.mouse_command(side, 0, at.x, at.y);
        } else if (pick < 90) {
            board.mouse_command(side, 1, at.x, at.y);
        } else if (pick < 96) {
            if (const Cell* target = board.neighbour(c.column, c.row, directions[d])) {
                const Point t = target->centre();
                board.key_command(side, 'a', t.x, t.y);
            }
        } else if (pick < 99) {
            board.key_command(side, 'f', at.x, at.y);
        } else {
            board.key_command(side, 's', at.x, at.y);
        }
    }
}

TEST(Long_game, SixSidesPlayWithTrapsOnAndTheBoardStaysSound)
{
    auto board = std::make_unique<Board>();
    Seeded_random draws(2024);
    board->set_random_source(draws);
    std::mt19937 choices(99);

    Traps_on traps;
    int captures = 0, fights = 0;
    try {
        board->initialise(false, false, true, true);
        for (int side = 0; side < 6; ++side)
            board->place_bases(side, 3, side % 2 == 0);

        std::vector<int> owners(cell_count);
        for (int tick = 0; tick < 3000; ++tick) {
            for (int side = 0; side < 6; ++side)
                play(*board, side, choices);
            for (int i = 0; i < cell_count; ++i)
                owners[i] = board->cells[i].owner;
            // Late ticks catch up: 0.38 to 0.45 seconds.
            const double seconds = 0.38 + 0.01 * static_cast<double>(choices() % 8);
            board->advance(seconds);
            if (!board->contested_cells.empty())
                ++fights;
            for (int i = 0; i < cell_count; ++i) {
                const Cell& c = board->cells[i];
                ASSERT_LE(c.troops, 100) << "tick " << tick << " cell " << i;
                // Attrition may leave a little below 0, never more than one tick's worth.
                ASSERT_GT(c.troops, -0.05 * 0.45) << "tick " << tick << " cell " << i;
                ASSERT_GE(c.height, -100);
                ASSERT_LE(c.height, 100);
                ASSERT_TRUE(c.attackers.empty());
                ASSERT_GE(c.owner, -1);
                ASSERT_LT(c.owner, 6);
                if (c.troops > 0) {
                    ASSERT_GE(c.owner, 0) << "tick " << tick << " cell " << i;
                    ASSERT_GE(c.height, 0) << "tick " << tick << " cell " << i;
                }
                if (c.is_base == 1) {
                    ASSERT_GT(c.base_size, 0);
                    ASSERT_LE(c.base_size, 100);
                }
                if (owners[i] >= 0 && c.owner >= 0 && c.owner != owners[i])
                    ++captures;
            }
        }
    } catch (const Fp_trap& trap) {
        FAIL() << "floating-point trap, si_code " << trap.code;
    }
    // It was a real game: fights every so often, and cells changed hands.
    EXPECT_GT(fights, 1000);
    EXPECT_GT(captures, 1000);
}


// A digest of every field the rules read or write, bit for bit.
std::uint64_t digest(const Board& board)
{
    std::uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xff;
            hash *= 1099511628211u;
        }
    };
    for (const Cell& c : board.cells) {
        mix(std::bit_cast<std::uint64_t>(c.troops));
        mix(std::bit_cast<std::uint64_t>(c.height));
        mix(std::bit_cast<std::uint64_t>(c.base_size));
        mix(std::bit_cast<std::uint64_t>(c.march_timer));
        mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.owner)) << 32 |
            static_cast<std::uint32_t>(c.is_base));
        std::uint64_t flags = 0;
        for (int d = 0; d < 6; ++d)
            flags |= static_cast<std::uint64_t>(c.vectors[d]) << d;
        flags |= static_cast<std::uint64_t>(c.changed) << 8 | static_cast<std::uint64_t>(c.marching) << 9 |
                 static_cast<std::uint64_t>(index_of(c.march_direction)) << 16;
        mix(flags);
    }
    return hash;
}

// The same seeds must give the same game, bit for bit, however the tick is
// made faster. The digests were recorded from the rules before their speed-up.
TEST(Long_game, FixedSeedsGiveTheRecordedBoards)
{
    struct Case {
        const char* what;
        bool own_source;  // the programs' generator, else the tests' fair one
        bool attrition, disrupt;
        std::array<std::uint64_t, 4> digests;  // after 150, 300, 450 and 600 ticks
    };
    const Case cases[] = {
        {"the programs' source, attrition and disrupt", true, true, true,
         {15548463602493351800u, 15649530859992901421u, 947689750166641520u, 8308567832586093564u}},
        {"the programs' source, neither", true, false, false,
         {3754912850540578547u, 12852036383998172238u, 10874889031147003501u, 4528305773528359257u}},
        {"the fair source, attrition and disrupt", false, true, true,
         {10447973748693354021u, 11319659574776198571u, 2205132953815210229u, 2086211714664670176u}},
    };
    for (const Case& c : cases) {
        auto board = std::make_unique<Board>();
        Clock_seeded_random own(77);
        Seeded_random fair(77);
        if (c.own_source)
            board->set_random_source(own);
        else
            board->set_random_source(fair);
        std::mt19937 choices(31);
        board->initialise(false, false, c.attrition, c.disrupt);
        for (int side = 0; side < 6; ++side)
            board->place_bases(side, 3, side % 2 == 0);
        int fights = 0;
        for (int tick = 1; tick <= 600; ++tick) {
            for (int side = 0; side < 6; ++side)
                play(*board, side, choices);
            board->clear_changes();
            board->advance(0.4);
            fights += board->contested_cells.empty() ? 0 : 1;
            if (tick % 150 == 0) {
                EXPECT_EQ(digest(*board), c.digests[tick / 150 - 1]) << c.what << ", tick " << tick;
            }
        }
        // A real game, not a quiet board.
        EXPECT_GT(fights, 100) << c.what;
    }
}

}  // namespace
