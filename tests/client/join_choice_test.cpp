// What Join a game makes of the player's pick, for both windows: which game
// (never one off the list, never a listed one when a new game is asked
// for), whether a password is asked, the new game's name, and the lines
// sent before the join.

#include "client/join_choice.h"
#include "protocol/game_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace hexmarch {
namespace {

// Turns a picked row of a small game list into a Join_choice and checks the game number, the new
// game's name, the password question and the lines to send before joining. The two games are
// numbered 1 and 4, so a row index passed on as a game number would show, and only the second has
// a password. The other test compares the texts shown for a listed game and for the list as a
// whole.
std::vector<protocol::Game_entry> two_games()
{
    protocol::Game_entry first;
    first.number = 1;
    first.name = "Game-1";
    protocol::Game_entry locked;
    locked.number = 4;
    locked.name = "Locked";
    locked.password = true;
    return {first, locked};
}

TEST(Join_choice, APickBecomesTheGameItsPasswordAndTheLinesBeforeTheJoin)
{
    const Server_address server{"example", 4000};
    struct Case {
        const char* what;
        // Counted from 0, with -1 for no pick. With two games listed, 2 is the first row off the
        // end.
        int row;
        bool open_new;
        const char* typed;
        int game;
        bool asks;
        std::string lines;
        std::string name;
    };
    // Blanks around a typed name are trimmed, but one inside makes it unusable and "Table" is used
    // instead.
    const Case cases[] = {
        {"first row", 0, false, "", 1, false, protocol::encode_join_game(1), "Table"},
        {"locked row", 1, false, "", 4, true, "", "Table"},
        {"nothing picked", -1, false, "", 0, false, "", "Table"},
        {"row off the list", 2, false, "", 0, false, "", "Table"},
        {"new game over a pick", 1, true, "  Mine ", 0, false, protocol::encode_open_game("Mine", {}), "Mine"},
        {"new game, unusable name", -1, true, "two words", 0, false, protocol::encode_open_game("Table", {}), "Table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Join_choice chosen = join_choice(server, two_games(), c.row, c.open_new, c.typed);
        EXPECT_EQ(chosen.server, server);
        EXPECT_EQ(chosen.game, c.game);
        EXPECT_EQ(chosen.open_new, c.open_new);
        EXPECT_EQ(chosen.new_name, c.name);
        EXPECT_EQ(asks_password(chosen), c.asks);
        // The locked row still lacks its password, so its lines are not compared and its empty
        // text is a filler.
        if (!c.asks) {
            EXPECT_EQ(choice_lines(chosen), c.lines);
        }
    }
}

TEST(Join_choice, AListedGameReadsAsEachWindowShowsIt)
{
    protocol::Game_entry entry;
    entry.number = 7;
    entry.name = "Evening";
    entry.players = 3;
    entry.spectators = 1;
    entry.state = protocol::Game_state::running;
    entry.password = true;
    // Options that are off and a time limit of 0 leave no words in the row's last text.
    entry.options = {.bases = 4, .explore = false, .attrition = true, .disrupt = true, .time_limit_minutes = 0, .speed = 3};
    const Game_row row = game_row(entry);
    EXPECT_EQ(row, (Game_row{"7", "Evening", "3 of 6", "1", std::string(protocol::state_word(entry.state)), "yes",
                             "4 bases, attrition, disrupt, 3 x"}));

    const Server_address server{"example", 4000};
    Fetched_games fetched;
    fetched.ok = true;
    fetched.list.games = two_games();
    EXPECT_EQ(list_note(server, fetched), "2 game(s) on example:4000");
    // A failed fetch shows its reason in place of the count.
    const Fetched_games failed{false, {}, "Nothing took the game"};
    EXPECT_EQ(list_note(server, failed), "Nothing took the game: Join plays its first game");
}

}  // namespace
}  // namespace hexmarch
