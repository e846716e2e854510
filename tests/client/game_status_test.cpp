// What the status line says: the state chosen from what the client knows,
// the game clock kept from the updates' arrival, the player's share of the
// board, and the controls table that the README and the window both show.

#include "client/controls.h"
#include "client/game_status.h"
#include "game/board.h"
#include "protocol/extension_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace hexmarch;
using namespace std::chrono_literals;

namespace {

// Drives Game_status with the events a client meets, either by direct calls or as extension lines,
// and compares the texts that status_texts and game_over_text make from its facts(). Time comes in
// only as arguments counted from t0, so nothing waits and the clock readings are exact. Order
// matters throughout: a side is joined first, a told clock must come before the board, and a new
// board starts the next game. The last test stands apart and compares the README's controls table
// with the one in the code.
const Status_clock::time_point t0{std::chrono::hours(1)};

// Every call starts from a fresh Game_status, so no row of the table can lean on the events of
// another.
std::string state_after(const std::function<void(Game_status&)>& events, Status_clock::time_point now)
{
    Game_status status;
    events(status);
    return status_texts(status.facts(), {}, "host", now).state;
}

TEST(Game_status, StateTextFollowsWhatTheClientKnows)
{
    struct Row {
        const char* what;
        std::function<void(Game_status&)> events;
        // Silence is counted from the last update, not from t0. After running, that update is at
        // 400 ms, so a line drawn at 1 s sees 600 ms of silence.
        Status_clock::duration later;  // when the line is drawn, after t0
        std::string state;
    };
    // Own side 1, a board, and one update 400 ms later. That is less than a second of play, which
    // is why the rows built on it read 0:00.
    const auto running = [](Game_status& s) {
        s.joined(1);
        s.board_arrived(t0);
        s.update_arrived(t0 + 400ms);
    };
    // The "silent ticks" row is drawn exactly stall_limit after the last update, so the limit
    // itself already counts as stopped.
    const Row rows[] = {
        {"nothing yet", [](Game_status&) {}, 0s, "Connecting ..."},
        {"no reply", [](Game_status& s) { s.server_full(); }, 0s, "The server is full"},
        {"a reply that is no side", [](Game_status& s) { s.reply_not_understood(); }, 0s,
         "The server's reply was not understood"},
        {"joined", [](Game_status& s) { s.joined(1); }, 0s, "Waiting for the host to press Start"},
        {"ticking", running, 1s, "Running 0:00"},
        {"silent ticks", running, 400ms + stall_limit, "Stopped at 0:00"},
        {"told to stop",
         [&](Game_status& s) {
             // Only 600 ms of silence have passed when this is drawn, which still reads as Running
             // in the "ticking" row. It is the message that stops the game here.
             running(s);
             s.game_stopped();
         },
         1s, "Stopped at 0:00"},
        {"paused, however long",
         [&](Game_status& s) {
             // Ten stall limits without an update would otherwise read as Stopped. A told pause
             // has to outrank the silence it causes.
             running(s);
             s.extension_line(protocol::game_paused_word, {});
         },
         400ms + 10 * stall_limit, "Paused at 0:00"},
        {"stopped while paused",
         [&](Game_status& s) {
             // Being told to stop outranks an earlier pause.
             running(s);
             s.game_paused();
             s.game_stopped();
         },
         1s, "Stopped at 0:00"},
        {"another side out",
         [&](Game_status& s) {
             running(s);
             s.side_out(3);
         },
         1s, "Running 0:00"},
        {"own side out",
         [&](Game_status& s) {
             running(s);
             s.side_out(1);
         },
         1s, "You are out, Running 0:00"},
        {"a winner after being out",
         [&](Game_status& s) {
             // The winner replaces both the note about being out and the clock.
             running(s);
             s.side_out(1);
             s.game_over(4);
         },
         1s, "Green wins"},
        {"shut down after a winner",
         [&](Game_status& s) {
             // The shutdown outranks the winner, and the lost connection after it must not replace
             // the server's own ending with "Connection lost".
             running(s);
             s.game_over(4);
             s.shut_down();
             s.connection_lost();  // the close that follows "shut-down"
         },
         1s, "The server ended the game"},
        {"lost mid-game",
         [&](Game_status& s) {
             running(s);
             s.connection_lost();
         },
         1s, "Connection lost"},
        {"coming back to the seat, then trying",
         [&](Game_status& s) {
             // returning comes after the loss and takes its place on the line. Its argument is the
             // wait in seconds.
             running(s);
             s.connection_lost();
             s.returning(4);
         },
         1s, "Reconnecting in 4 s ..."},
        {"trying now",
         [&](Game_status& s) {
             // With a wait of zero the text drops the number instead of counting "0 s".
             running(s);
             s.returning(0);
         },
         1s, "Reconnecting ..."},
        {"back in the seat",
         [&](Game_status& s) {
             // No new board is given after joining again, so the running game and its clock must
             // outlast the return.
             running(s);
             s.returning(1);
             s.joined(1);
         },
         1s, "Running 0:00"},
        {"given up on coming back",
         [&](Game_status& s) {
             // The reverse order of the row that comes back: a loss after returning ends the
             // waiting text.
             running(s);
             s.returning(8);
             s.connection_lost();
         },
         1s, "Connection lost"},
        {"another side held by the computer, until its player is back",
         [&](Game_status& s) {
             // The second field decides what is shown: "1" means the computer plays the side,
             // while "0" in the next row adds nothing to the line.
             running(s);
             s.player(3, "Ann");
             s.extension_line(protocol::side_held_word, {"3", "1"});
         },
         1s, "Running 0:00, Yellow held by the computer"},
        {"a side held still is not said on the line",
         [&](Game_status& s) {
             running(s);
             s.player(3, "Ann");
             s.extension_line(protocol::side_held_word, {"3", "0"});
         },
         1s, "Running 0:00"},
        {"a held side back",
         [&](Game_status& s) {
             running(s);
             s.player(3, "Ann");
             s.extension_line(protocol::side_held_word, {"3", "1"});
             s.extension_line(protocol::side_back_word, {"3"});
         },
         1s, "Running 0:00"},
        {"a held side freed",
         [&](Game_status& s) {
             // Freeing the side has to clear the held mark too, even though no side-back line
             // comes.
             running(s);
             s.player(3, "Ann");
             s.extension_line(protocol::side_held_word, {"3", "1"});
             s.side_free(3);
         },
         1s, "Running 0:00"},
        {"a new board after a winner",
         [&](Game_status& s) {
             // The new board clears the winner and the player's own defeat together. It arrives at
             // the moment the line is drawn, so the clock is back at zero.
             running(s);
             s.side_out(1);
             s.game_over(4);
             s.board_arrived(t0 + 5s);
         },
         5s, "Running 0:00"},
        {"sides off the table are ignored",
         [&](Game_status& s) {
             // Sides are numbered from 0 to 5, so these two values lie just outside either end.
             running(s);
             s.game_over(6);
             s.side_out(-1);
         },
         1s, "Running 0:00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(state_after(row.events, t0 + row.later), row.state) << row.what;
}

// The clock adds up the gaps between updates, while a gap as long as a stall counts as a single
// tick.
TEST(Game_status, GameClockRunsWithTheUpdatesAndCountsOneTickAfterASilence)
{
    Game_status status;
    status.joined(0);
    status.board_arrived(t0);
    auto at = t0;
    for (int tick = 0; tick < 200; ++tick) {  // 80 s of play
        at += 400ms;
        status.update_arrived(at);
    }
    EXPECT_EQ(status_texts(status.facts(), {}, "h", at).state, "Running 1:20");
    // Stopped for a minute, then ticks again: the pause is not game time.
    at += 60s;
    EXPECT_EQ(status_texts(status.facts(), {}, "h", at).state, "Stopped at 1:20");
    // This loop gives the update before it moves the time on, so the first one lands at the end of
    // the silence. The three count 400 ms each, 80 s + 1.2 s = 81.2 s, shown as 1:21. If the
    // silence added nothing, the sum would be 80.8 s and the text would stay at 1:20.
    for (int tick = 0; tick < 3; ++tick) {
        status.update_arrived(at);
        at += 400ms;
    }
    EXPECT_EQ(status_texts(status.facts(), {}, "h", at).state, "Running 1:21");

    // A pause shorter than the stall limit is no game time either: the
    // clock runs on from the resume.
    at = t0 + 80s;
    // This moment lies before updates already given. The board must restart the count from its own
    // time and forget the earlier ones.
    status.board_arrived(t0 + 80s);
    for (int tick = 0; tick < 10; ++tick) {
        at += 400ms;
        status.update_arrived(at);
    }
    status.game_paused();
    at += 1900ms;
    EXPECT_EQ(status_texts(status.facts(), {}, "h", at).state, "Paused at 0:04");
    // Ten ticks made 4 s before the pause and three more add 1.2 s, so 5.2 s reads 0:05. With the
    // 1.9 s of the pause counted in, it would read 0:07.
    status.game_resumed(at);
    for (int tick = 0; tick < 3; ++tick) {
        at += 400ms;
        status.update_arrived(at);
    }
    EXPECT_EQ(status_texts(status.facts(), {}, "h", at).state, "Running 0:05");

    // A late joiner told the clock starts its board there.
    Game_status late;
    late.joined(2);
    // 3725 s is one hour, two minutes and five seconds. It has to be told before the board, which
    // takes it as its starting time.
    late.game_clock(3725);
    late.board_arrived(t0);
    EXPECT_EQ(status_texts(late.facts(), {}, "h", t0).state, "Running 1:02:05");
    // ... and a joiner that gets only updates starts at its first one.
    Game_status updates_only;
    updates_only.joined(2);
    updates_only.update_arrived(t0);
    updates_only.update_arrived(t0 + 400ms);
    EXPECT_EQ(status_texts(updates_only.facts(), {}, "h", t0 + 400ms).state, "Running 0:00");
}

TEST(Game_status, SideServerPlayersCellsAndTroops)
{
    Board board;
    for (Cell& cell : board.cells)
        cell.height = -10;  // water
    for (int column = 0; column < 8; ++column)
        board.cell(column, 0).height = 20;  // eight land cells
    // Side 3 owns three cells, but one has neither base nor troops, so two are held. Two of the
    // eight land cells make the 25% expected below; the water is left out of the share.
    board.cell(0, 0).owner = 3;
    board.cell(0, 0).is_base = 1;  // a base with no troops is held
    board.cell(1, 0).owner = 3;
    // Shown as 40: the fraction is cut off, where rounding would give 41.
    board.cell(1, 0).troops = 40.7;
    board.cell(2, 0).owner = 3;  // left empty: not held
    board.cell(3, 0).owner = 1;
    board.cell(3, 0).troops = 90;

    Game_status status;
    status.joined(3);
    status.player(3, "Ann");
    status.player(1, "Player 2");
    status.player(5, "bot-1");
    // A freed side drops out of both the player count and the list of names.
    status.side_free(5);
    status.board_arrived(t0);
    const Side_count count = count_side(board, 3);
    EXPECT_EQ(count.cells, 2);
    EXPECT_EQ(count.land, 8);

    const Status_texts texts = status_texts(status.facts(), count, "example.org", t0);
    EXPECT_EQ(texts.side, "You are Yellow");
    EXPECT_EQ(texts.server, "Server: example.org");
    EXPECT_EQ(texts.players, "Players: 2");
    // Names are listed by side number, not in the order they were told: Ann came first but stands
    // last.
    EXPECT_EQ(texts.names, "Magenta: Player 2\nYellow: Ann");
    EXPECT_EQ(texts.cells, "Cells: 2 (25% of the land)");
    EXPECT_EQ(texts.troops, "Troops: 40");

    // Before a board, and from a server that names no sides, those parts
    // are left out; a reply that is no side gives no colour.
    Game_status waiting;
    // 9 is no side. The count passed below is the real one from above, so the cells and troops
    // stay empty because of what the status lacks, not for want of numbers.
    waiting.joined(9);
    const Status_texts early = status_texts(waiting.facts(), count, "h", t0);
    EXPECT_EQ(early.side, "");
    EXPECT_EQ(early.players, "");
    EXPECT_EQ(early.cells, "");
    EXPECT_EQ(early.troops, "");
}

TEST(Game_status, ExtensionLinesWithFieldsThatAreNoSideChangeNothing)
{
    using namespace hexmarch::protocol;
    Game_status status;
    status.joined(1);
    status.board_arrived(t0);
    // Each line is wrong in its own way. Several would show if read loosely: the player's own side
    // is 1, so "+1" taken as 1 would put the player out, and "1e0" taken as 1 would end the game.
    const struct {
        std::string_view word;
        std::vector<std::string> fields;
    } ignored[] = {
        {side_out_word, {"x"}},   {side_out_word, {"-1"}},   {side_out_word, {"+1"}},
        {game_over_word, {"6"}},  {game_over_word, {"1e0"}}, {player_word, {" 2", "Ann"}},
        {player_word, {"2"}},     {game_clock_word, {"99999999999"}},
        {"side-in", {"1"}},
    };
    // All lines go into one status and are checked together, so a failure does not tell which of
    // them got through.
    for (const auto& line : ignored)
        status.extension_line(line.word, line.fields);
    const Status_texts texts = status_texts(status.facts(), {}, "h", t0);
    EXPECT_EQ(texts.state, "Running 0:00");
    EXPECT_EQ(texts.players, "");

    // Well-formed lines with the same words do take effect. The name no_name gives way to the side
    // number plus one, so side 2 is shown as Player 3.
    status.extension_line(player_word, {"2", std::string(no_name)});
    status.extension_line(side_out_word, {"1"});
    const Status_texts after = status_texts(status.facts(), {}, "h", t0);
    EXPECT_EQ(after.names, "White: Player 3");
    EXPECT_EQ(after.state, "You are out, Running 0:00");
}

// A told clock counts from 0 to 86400 seconds; outside that range it is dropped and the game
// starts at 0:00. 2147483647 still fits a 32-bit int, so it takes a range check, not just a failed
// conversion, to turn it away.
TEST(Game_status, AToldClockCountsOnlyWhenTheRulesCanHaveReachedIt)
{
    using namespace hexmarch::protocol;
    // The clock a newcomer is told, then its first board.
    const struct {
        std::string told;
        std::string state;
    } cases[] = {
        {"0", "Running 0:00"},
        {"65", "Running 1:05"},
        {"86400", "Running 24:00:00"},  // a day, the longest believed
        {"86401", "Running 0:00"},
        {"2147483647", "Running 0:00"},
        {"99999999999", "Running 0:00"},
        {"-60", "Running 0:00"},
    };
    for (const auto& c : cases) {
        Game_status status;
        status.joined(1);
        status.extension_line(game_clock_word, {c.told});
        status.board_arrived(t0);
        EXPECT_EQ(status_texts(status.facts(), {}, "h", t0).state, c.state) << c.told;
    }

    // Once it has a board, the client counts the game's time itself: a clock
    // told later moves neither this game's time nor the next game's start.
    Game_status watching;
    watching.joined(1);
    watching.extension_line(game_clock_word, {"60"});
    watching.board_arrived(t0);
    // Were this clock kept, the text would jump to 50:00, now or at the next board.
    watching.extension_line(game_clock_word, {"3000"});
    watching.update_arrived(t0 + 400ms);
    EXPECT_EQ(status_texts(watching.facts(), {}, "h", t0 + 400ms).state, "Running 1:00");
    watching.board_arrived(t0 + 10s);
    EXPECT_EQ(status_texts(watching.facts(), {}, "h", t0 + 10s).state, "Running 0:00");
}

// A repeated name takes the lowest number free. In the case with a side leaving, sides 0 and 1
// become Ann and Ann (2); side 0 leaves, side 2 gets the bare Ann, and side 3 gets Ann (3) because
// 2 is still in use.
TEST(Game_status, PlayersOfOneNameAreShownApart)
{
    using namespace hexmarch::protocol;
    struct Line {
        std::string_view word;
        std::vector<std::string> fields;
    };
    const struct {
        std::vector<Line> lines;
        std::string names;
    } cases[] = {
        {{{player_word, {"0", "Ann"}}, {player_word, {"3", "Bob"}}}, "Red: Ann\nYellow: Bob"},
        {{{player_word, {"0", "Ann"}}, {player_word, {"3", "Ann"}}}, "Red: Ann\nYellow: Ann (2)"},
        // The first to come keeps the name, whatever its side.
        {{{player_word, {"4", "Ann"}}, {player_word, {"1", "Ann"}}, {player_word, {"2", "Ann"}}},
         "Magenta: Ann (2)\nWhite: Ann (3)\nGreen: Ann"},
        // A name told again for the same side stays as it was shown.
        {{{player_word, {"0", "Ann"}}, {player_word, {"1", "Ann"}}, {player_word, {"1", "Ann"}}},
         "Red: Ann\nMagenta: Ann (2)"},
        // A side that left frees its name and its number.
        {{{player_word, {"0", "Ann"}}, {player_word, {"1", "Ann"}}, {side_free_word, {"0"}},
          {player_word, {"2", "Ann"}}, {player_word, {"3", "Ann"}}},
         "Magenta: Ann (2)\nWhite: Ann\nYellow: Ann (3)"},
        // Names differ in case only: they are told apart by the eye already.
        {{{player_word, {"0", "ann"}}, {player_word, {"1", "Ann"}}}, "Red: ann\nMagenta: Ann"},
        // Names no player may have are shown by side, which differs anyway.
        {{{player_word, {"0", "0"}}, {player_word, {"1", "0"}}}, "Red: Player 1\nMagenta: Player 2"},
    };
    for (const auto& c : cases) {
        Game_status status;
        status.joined(0);
        // The order of the lines is part of each case, since it decides who keeps the bare name.
        // No board is needed for names to be shown.
        for (const Line& line : c.lines)
            status.extension_line(line.word, line.fields);
        EXPECT_EQ(status_texts(status.facts(), {}, "h", t0).names, c.names) << c.names;
    }
}

TEST(Game_status, TheHostsLastMessageStaysUntilTheNext)
{
    using namespace protocol;
    Game_status status;
    status.joined(0);
    EXPECT_EQ(status_texts(status.facts(), {}, "h", t0).said, "");
    // The message arrives split into words. They are joined again by single blanks, and the quotes
    // around a word are dropped.
    status.extension_line(say_word, {"Welcome", "\"shut-down\"", "at", "6"});
    EXPECT_EQ(status_texts(status.facts(), {}, "h", t0).said, "Host: Welcome shut-down at 6");
    status.board_arrived(t0);
    status.extension_line(say_word, {"Bye"});
    // Drawn an hour after t0: the message does not fade with time.
    EXPECT_EQ(status_texts(status.facts(), {}, "h", t0 + std::chrono::hours(1)).said, "Host: Bye");
}

// The text is empty while a game runs. The winner's name appears only if it was told, and the
// praise only when the player's own side wins.
TEST(Game_status, GameOverTextUntilTheNextBoard)
{
    Game_status status;
    status.joined(2);
    status.board_arrived(t0);
    EXPECT_EQ(game_over_text(status.facts()), "");
    status.player(2, "Ann");
    status.game_over(2);
    EXPECT_EQ(game_over_text(status.facts()),
              "Game over: White (Ann) wins, well done!\nThe next game begins when the host presses Start");
    // The second argument changes just the last line, which says how the next game is begun.
    EXPECT_EQ(game_over_text(status.facts(), Game_host::this_window),
              "Game over: White (Ann) wins, well done!\nGame > New game plays again");
    // A later winner replaces the earlier one. Side 0 has no name told and is not the player's
    // side 2, so both the brackets and the praise go.
    status.game_over(0);
    EXPECT_EQ(game_over_text(status.facts()), "Game over: Red wins\nThe next game begins when the host presses Start");
    // Once the server has gone, no next game is promised.
    status.shut_down();
    EXPECT_EQ(game_over_text(status.facts(), Game_host::this_window),
              "Game over: Red wins\nThe server has gone: no next game here");
    status.board_arrived(t0 + 1s);
    EXPECT_EQ(game_over_text(status.facts()), "");
}

TEST(Game_status, AtTheTimeLimitTheWinnerIsSaidToHoldTheMostCells)
{
    Game_status status;
    status.joined(2);
    status.board_arrived(t0);
    status.player(2, "Ann");
    // "time-up", then the side holding the most cells.
    status.extension_line(protocol::time_up_word, {});
    status.extension_line(protocol::game_over_word, {"2"});
    EXPECT_EQ(game_over_text(status.facts()), "Game over: White (Ann) wins, holding the most cells when time ran out, "
                                              "well done!\nThe next game begins when the host presses Start");
    EXPECT_EQ(status_texts(status.facts(), {}, "h", t0 + 1s).state, "White wins on cells at the time limit");
    // The next game starts without it.
    status.board_arrived(t0 + 2s);
    status.game_over(0);
    EXPECT_EQ(game_over_text(status.facts()), "Game over: Red wins\nThe next game begins when the host presses Start");
    EXPECT_EQ(status_texts(status.facts(), {}, "h", t0 + 3s).state, "Red wins");
}

// Reads the README from the line that equals the table's header up to the first line that is not a
// row. Changing that header leaves no rows to compare.
TEST(Controls, TheReadmeTableIsTheWindowsTable)
{
    std::ifstream in(std::string(HEXMARCH_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::vector<std::string> rows;
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line == "| input | effect |") {
            in_table = true;
            continue;
        }
        // Must come before the next check: the separator does not begin with "| " and would end
        // the table before its first row.
        if (in_table && line.rfind("|---", 0) == 0)
            continue;
        if (in_table && line.rfind("| ", 0) != 0)
            break;
        if (in_table) {
            // Backticks are taken out because the README may mark keys as code, while the texts in
            // controls are compared as they stand.
            std::string plain;
            for (char c : line)
                if (c != '`')
                    plain += c;
            rows.push_back(plain);
        }
    }
    // Stops the test when the counts differ, since the loop uses the README's row numbers to index
    // controls.
    ASSERT_EQ(rows.size(), controls.size());
    // The row is rebuilt with single blanks around each text, so README columns padded for
    // alignment would not match.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], "| " + std::string(controls[i].input) + " | " + std::string(controls[i].effect) + " |");
}

}  // namespace
