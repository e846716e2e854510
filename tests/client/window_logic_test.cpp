// The player's window's logic without the toolkit: zoom mapping, remembered
// servers, the side list, the cell description, the score history, the
// game against the computer's command lines, and the programs it starts.

#include "client/cell_info.h"
#include "client/local_game.h"
#include "client/score.h"
#include "client/side_list.h"
#include "client/window_choices.h"
#include "client/zoom.h"
#include "common/child_program.h"
#include "common/exception.h"
#include "common/loopback_port.h"
#include "game/board.h"
#include "game/cell.h"
#include "tests/support/private_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace hexmarch;
using namespace std::chrono_literals;

namespace {

// Each board pixel p owns the half-open run of view pixels from view_pixel(p) up to view_pixel(p +
// 1), and board_pixel must send that whole run back to p. The final check at -1 guards the
// rounding direction: C++ integer division truncates toward zero, so a plain -1 * 100 / 200 would
// give 0 and put a click left of the board on its first column.
TEST(Zoom, EveryViewPixelMapsBackToTheBoardPixelItShows)
{
    for (int zoom = least_zoom; zoom <= most_zoom; zoom += zoom_step) {
        for (int p = 0; p <= picture_width; ++p) {
            const Point start = view_pixel({p, p}, zoom);
            const Point next = view_pixel({p + 1, p + 1}, zoom);
            // An empty run would make the loop below check nothing, so every board pixel must
            // first be shown to cover at least one view pixel.
            ASSERT_LT(start.x, next.x) << zoom << "% pixel " << p;
            for (int v = start.x; v < next.x; ++v)
                ASSERT_EQ(board_pixel({v, v}, zoom), (Point{p, p})) << zoom << "% view " << v;
        }
    }
    // Left of the board stays left of it.
    EXPECT_EQ(board_pixel({-1, -1}, 200), (Point{-1, -1}));

    // The smaller of the two ratios decides, rounded down and kept within 100 to 300. For 1994x800
    // the width allows 200% but the height only 800 / 685, about 116.8%, hence 116. The 500x300
    // area would need less than 100 and 5000x5000 would allow about 501, so both end at a limit.
    const struct {
        Point area;
        int zoom;
    } fits[] = {
        {{997, 685}, 100}, {{500, 300}, 100}, {{1994, 1370}, 200}, {{1994, 800}, 116}, {{5000, 5000}, 300},
    };
    for (const auto& fit : fits)
        EXPECT_EQ(fitting_zoom({997, 685}, fit.area), fit.zoom) << fit.area.x << "x" << fit.area.y;
    // Stepping goes to the next multiple of the step, not by a fixed amount: from the fitted 116,
    // in leads to 125 and out to 100. At either end the zoom stays where it is.
    EXPECT_EQ(zoomed_in(100), 125);
    EXPECT_EQ(zoomed_in(116), 125);
    EXPECT_EQ(zoomed_in(300), 300);
    EXPECT_EQ(zoomed_out(116), 100);
    EXPECT_EQ(zoomed_out(125), 100);
    EXPECT_EQ(zoomed_out(100), 100);
}

TEST(Window_choices, ServersRememberedLatestFirstOnceEachAndAtMostFive)
{
    std::vector<Server_address> servers;
    // Seven servers go in and five stay: host0 and host1 drop off the back, leaving host6 down to
    // host2.
    for (int i = 0; i < 7; ++i)
        remember_server(servers, {"host" + std::to_string(i), 3333});
    ASSERT_EQ(servers.size(), servers_remembered);
    EXPECT_EQ(servers.front().host, "host6");
    EXPECT_EQ(servers.back().host, "host2");
    // Remembering a known server moves it to the front instead of adding it again: host4, host6,
    // host5, host3, host2.
    remember_server(servers, {"host4", 3333});
    EXPECT_EQ(servers.front().host, "host4");
    EXPECT_EQ(servers.size(), servers_remembered);
    EXPECT_EQ(std::count(servers.begin(), servers.end(), Server_address{"host4", 3333}), 1);
    // The same host on another port is another server.
    remember_server(servers, {"host4", 4000});
    // The entry for port 4000 is now first and pushed the older host4 entry to second place, so
    // identity is host and port together.
    EXPECT_EQ(servers[1], (Server_address{"host4", 3333}));

    // Port 3333 is left out of the text. An IPv6 address takes brackets, because its own colons
    // would otherwise run into the one before the port.
    EXPECT_EQ(server_text({"gameserver", 3333}), "gameserver");
    EXPECT_EQ(server_text({"gameserver", 4000}), "gameserver:4000");
    EXPECT_EQ(server_text({"::1", 4000}), "[::1]:4000");
}

TEST(Window_choices, KeptAsNamedTextsAndReadBackCheckedOneByOne)
{
    Window_choices chosen;
    chosen.player_name = "Ann";
    chosen.outline_cells = true;
    chosen.zoom_to_window = false;
    chosen.zoom_percent = 175;
    chosen.recent_servers = {{"gameserver", 4000}, {"::1", 3333}};
    chosen.played_computer = true;
    chosen.last_setup.opponents = 3;
    chosen.last_setup.level = 2;
    // The index must agree with the order of the switches' keys; the check of computer/disrupt
    // below catches a shift between the two.
    chosen.last_setup.switches[3] = true;  // disrupt
    chosen.last_setup.bases = 5;
    chosen.last_setup.speed = 4;
    const Choice_texts texts = choice_texts(chosen);
    EXPECT_EQ(texts.at("view/outline"), "true");
    // The list is stored as a size plus entries numbered from 1, so servers/2 is the second
    // server.
    EXPECT_EQ(texts.at("servers/size"), "2");
    EXPECT_EQ(texts.at("servers/2/host"), "::1");
    EXPECT_EQ(texts.at("computer/disrupt"), "true");
    const Window_choices back = choices_from_texts(texts);
    EXPECT_EQ(back.player_name, "Ann");
    EXPECT_TRUE(back.outline_cells);
    EXPECT_FALSE(back.zoom_to_window);
    EXPECT_EQ(back.zoom_percent, 175);
    EXPECT_EQ(back.recent_servers, chosen.recent_servers);
    EXPECT_TRUE(back.played_computer);
    EXPECT_EQ(back.last_setup.opponents, 3);
    EXPECT_EQ(back.last_setup.level, 2);
    EXPECT_EQ(back.last_setup.switches, chosen.last_setup.switches);
    EXPECT_EQ(back.last_setup.bases, 5);
    EXPECT_EQ(back.last_setup.speed, 4);

    // Nothing kept is the first run; each spoilt value alone falls back or
    // is brought into its range.
    const Window_choices first;
    const Window_choices none = choices_from_texts({});
    EXPECT_EQ(none.zoom_percent, first.zoom_percent);
    EXPECT_TRUE(none.recent_servers.empty());
    EXPECT_EQ(none.last_setup.switches, first.last_setup.switches);
    // One spoilt value: the key to overwrite, the text to put there, and what must hold once it is
    // read back.
    struct Row {
        const char* key;
        const char* text;
        std::function<bool(const Window_choices&)> holds;
    };
    // Numbers out of range are clamped (zoom 900 to most_zoom, level 9 to 3, opponents 0 to 1),
    // while text that doesn't parse gives the default, not the 175 stored before. A size of 40
    // yields just the two servers that have entries. A port above 65535 or an empty host drops
    // that server alone and keeps the other.
    const Row rows[] = {
        {"view/zoom", "900", [](const Window_choices& c) { return c.zoom_percent == most_zoom; }},
        {"view/zoom", "lots", [&](const Window_choices& c) { return c.zoom_percent == first.zoom_percent; }},
        {"view/outline", "yes", [&](const Window_choices& c) { return c.outline_cells == first.outline_cells; }},
        {"computer/level", "9", [](const Window_choices& c) { return c.last_setup.level == 3; }},
        {"computer/opponents", "0", [](const Window_choices& c) { return c.last_setup.opponents == 1; }},
        {"servers/size", "40", [](const Window_choices& c) { return c.recent_servers.size() == 2; }},
        {"servers/1/port", "70000", [](const Window_choices& c) { return c.recent_servers.size() == 1; }},
        {"servers/1/host", "", [](const Window_choices& c) { return c.recent_servers.size() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.text);
        // A fresh copy for each row keeps one spoilt value from affecting the next.
        Choice_texts spoilt = texts;
        spoilt[row.key] = row.text;
        EXPECT_TRUE(row.holds(choices_from_texts(spoilt)));
    }
}

// Facts of a client that has joined as side own and has seen the board and the players; tests add
// only what they are about.
Status_facts facts_with(std::int32_t own)
{
    Status_facts facts;
    facts.link = Link_state::joined;
    facts.own_side = own;
    facts.board_seen = true;
    facts.players_known = true;
    return facts;
}

TEST(Side_list, RowsForTheSidesSeenWithFiguresHiddenByTheFogOnlyForOthers)
{
    Status_facts facts = facts_with(1);
    facts.in_play[0] = facts.in_play[1] = true;
    facts.names[0] = "Ada";
    facts.names[1] = "Ann";
    // Side 3 is gone but still gets a row, named from left_names because it isn't in names.
    facts.left[3] = true;
    facts.left_names[3] = "Bob";
    facts.out[0] = true;
    std::array<Side_figures, sides> figures{};
    // Cells, troops and bases, in that order. The fraction in 340.7 shows below that troops are
    // cut, not rounded: 340.
    figures[0] = {12, 340.7, 1};
    figures[1] = {30, 900, 2};

    const std::vector<Side_row> fogged = side_rows(facts, figures, true);
    // Sides 0 and 1 are in play and side 3 has left; side 2 was never seen and gets no row, so
    // fogged[2] is side 3.
    ASSERT_EQ(fogged.size(), 3u);
    EXPECT_EQ(fogged[0].name, "Ada");
    EXPECT_EQ(fogged[0].state, "out");
    EXPECT_FALSE(fogged[0].figures_shown);
    EXPECT_EQ(fogged[0].cells, "");
    EXPECT_TRUE(fogged[1].own);
    EXPECT_EQ(fogged[1].cells, "30");
    EXPECT_EQ(fogged[1].troops, "900");
    EXPECT_EQ(fogged[1].bases, "2");
    EXPECT_EQ(fogged[2].name, "Bob");
    EXPECT_EQ(fogged[2].state, "left");

    facts.winner = 1;
    const std::vector<Side_row> open = side_rows(facts, figures, false);
    EXPECT_EQ(open[0].troops, "340");
    EXPECT_EQ(open[1].state, "winner");

    // A side whose player dropped, held for its return.
    facts.winner = -1;
    // Out is cleared first, so that the state shown comes from held alone.
    facts.out[0] = false;
    facts.held[0] = true;
    EXPECT_EQ(side_rows(facts, figures, true)[0].state, "away");
    // held stays set: the computer's holding takes precedence over plain "away".
    facts.held_by_computer[0] = true;
    EXPECT_EQ(side_rows(facts, figures, true)[0].state, "held by the computer");

    // The figures come from the board: held cells, their troops, bases.
    Board board;
    board.cell(3, 3).owner = 2;
    board.cell(3, 3).troops = 10;
    board.cell(4, 3).owner = 2;
    board.cell(4, 3).is_base = 1;
    board.cell(5, 3).owner = 2;  // owned but empty: not held
    // Of side 2's three cells, (3, 3) counts for its troops and (4, 3) for its base even without
    // troops, which gives two cells, ten troops and one base.
    const auto counted = side_figures(board);
    EXPECT_EQ(counted[2].cells, 2);
    EXPECT_EQ(counted[2].troops, 10);
    EXPECT_EQ(counted[2].bases, 1);
}

TEST(Cell_info, SaysTroopsBaseHeightAndOwner)
{
    Status_facts facts = facts_with(0);
    facts.names[0] = "Ann";
    facts.names[3] = "Bob";
    Cell cell;
    cell.explored = true;
    cell.height = 23.4;
    EXPECT_EQ(cell_info(cell, facts, false), "Empty land, height 23");
    cell.owner = 0;
    cell.troops = 45.9;
    // Troops are cut down, 45.9 to 45, while the base size further on is rounded, 79.6 to 80%.
    EXPECT_EQ(cell_info(cell, facts, false), "Red (Ann), yours: 45 troops, height 23");
    cell.owner = 3;
    cell.is_base = 1;
    cell.base_size = 79.6;
    EXPECT_EQ(cell_info(cell, facts, false), "Yellow (Bob): 45 troops, base 80%, height 23");
    // Unexplored hides everything else, though the cell still has an owner, troops and a base. The
    // third argument lifts that, as the next check but one shows.
    cell.explored = false;
    EXPECT_EQ(cell_info(cell, facts, false), "Unexplored");
    EXPECT_NE(cell_info(cell, facts, true), "Unexplored");
    Cell water;
    water.explored = true;
    // A height below zero means water, and the depth is its size without the sign.
    water.height = -40;
    EXPECT_EQ(cell_info(water, facts, false), "Water, depth 40");
}

TEST(Score, HistoryOncePerSecondANewGameStartsAfreshAndTheSummarySaysTheBest)
{
    Score_history history;
    Status_facts facts = facts_with(1);
    facts.names[1] = "Ann";
    std::array<Side_figures, sides> figures{};
    // Sets the clock and both sides' cells, then notes them. It works on the shared facts, so a
    // winner set between calls stays set for the later ones.
    const auto at = [&](int seconds, int own, int other) {
        facts.game_time = std::chrono::seconds(seconds);
        figures[1].cells = own;
        figures[0].cells = other;
        history.note(facts, figures);
    };
    at(0, 3, 3);
    at(0, 4, 3);  // the same second: not noted again
    at(1, 10, 5);
    at(2, 52, 8);
    at(3, 40, 20);
    // One sample each for seconds 0 to 3; the second call at 0 left the first one's 3 cells in
    // place.
    ASSERT_EQ(history.samples().size(), 4u);
    EXPECT_EQ(history.samples()[0].cells[1], 3);
    facts.winner = 1;
    // The first note with a winner replaces the sample of second 3 in place, so the count stays
    // four and the last value becomes 41. The next one, with 99, finds the end already noted and
    // changes nothing.
    at(3, 41, 0);  // the end within its second still counts, once
    at(3, 99, 0);
    ASSERT_EQ(history.samples().size(), 4u);
    EXPECT_EQ(history.samples().back().cells[1], 41);

    // The best moment is the own side's highest sample, 52 at second 2, not its last.
    const Score_summary summary = score_summary(history, facts);
    EXPECT_EQ(summary.winner, "Magenta (Ann) wins: you won!");
    EXPECT_EQ(summary.length, "Game length: 0:03");
    EXPECT_EQ(summary.best_moment, "Your best moment: 52 cells at 0:02");
    EXPECT_EQ(summary.sides, (std::vector<std::int32_t>{0, 1}));

    facts.winner = -1;
    at(1, 2, 2);  // the clock went back: a new game
    EXPECT_EQ(history.samples().size(), 1u);
}

TEST(Local_game, CommandLinesAndConsoleLinesOfTheSetup)
{
    Local_game_setup setup;
    setup.level = 3;
    setup.bases = 4;
    setup.switches[0] = false;  // explore
    // Only the explore switch and the bases differ from the defaults here. The speed isn't among
    // these lines; the server takes it as an argument.
    EXPECT_EQ(console_option_lines(setup),
              "explore off\nhide-enemy-vectors on\nattrition on\ndisrupt off\ngroup-bases on\nbases 4\n");
    // The program's path comes first, as argv[0].
    EXPECT_EQ(server_arguments("/x/hexmarch-server", 4100, 3),
              (std::vector<std::string>{"/x/hexmarch-server", "--console", "--port", "4100", "--speed", "3"}));
    EXPECT_EQ(computer_arguments("/x/hexmarch-bot", setup, 1, 4100),
              (std::vector<std::string>{"/x/hexmarch-bot", "--level", "3", "--name", "Blaise", "--port", "4100",
                                        "127.0.0.1"}));
}

// Started from /bin/sh; the Windows form is tried under Wine (tests/programs_win32).
#ifndef _WIN32

TEST(Child_program, InputOutputErrorsAndStatus)
{
    // The child takes one line and then uses all three ways back: standard output, standard error
    // and an exit status other than zero.
    Child_program echo("/bin/sh", {"/bin/sh", "-c", "read line; echo got $line; echo oops >&2; exit 3"});
    EXPECT_TRUE(echo.write_input("hello\n"));
    std::vector<std::string> lines;
    // Output arrives in its own time, so this polls for about five seconds at most before the
    // check fails.
    for (int i = 0; i < 500 && lines.empty(); ++i) {
        lines = echo.output_lines();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"got hello"}));
    for (int i = 0; i < 500 && echo.running(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(echo.exit_status(), 3);
    EXPECT_EQ(echo.error_output(), "oops\n");
    // Its reader gone, a write fails without a signal that ends this process.
    EXPECT_FALSE(echo.write_input(std::string(100000, 'x')));

    // A program that can't be started is reported by the constructor, not later through an exit
    // status.
    EXPECT_THROW(Child_program("/nonexistent/program", {"/nonexistent/program"}), Exception);

    // One that ignores its closed input and the termination signal still ends.
    const auto begun = std::chrono::steady_clock::now();
    {
        // This shell never reads its input and ignores TERM, so the destructor must go as far as a
        // signal that can't be ignored.
        Child_program stubborn("/bin/sh", {"/bin/sh", "-c", "trap '' TERM; while :; do sleep 0.05; done"});
        // Gives the shell time to set its trap; ended sooner, it would die of TERM and the harder
        // case would go untested.
        std::this_thread::sleep_for(50ms);
    }
    // The time includes the destructor at the end of the block, so it bounds how long closing may
    // hold up the caller.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
}

TEST(Local_game, ServesOnAFreePortAndTheServerEndsWithIt)
{
    if (hexmarch::testing::rerun_in_private_network())
        return;
    const std::string server = HEXMARCH_SERVER_BIN;
    const std::string bot = HEXMARCH_BOT_BIN;
    // Local_game finds both programs through PATH, so their directories go first. The last check
    // drops the bot's directory again and relies on the bot not lying beside the server.
    const std::string path =
        server.substr(0, server.rfind('/')) + ":" + bot.substr(0, bot.rfind('/')) + ":/usr/bin:/bin";
    ::setenv("PATH", path.c_str(), 1);
    // Declared outside the block so that the port can be tried again after the game is destroyed.
    std::int32_t port = 0;
    {
        Local_game game{Local_game_setup{}};
        port = game.port();
        Local_game::Event event = Local_game::Event::none;
        for (int i = 0; i < 500 && event == Local_game::Event::none; ++i) {
            // poll returns at once with none while nothing has happened, so the loop waits up to
            // about five seconds for the first event, which must be join.
            event = game.poll();
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(event, Local_game::Event::join);
        EXPECT_TRUE(loopback_port_listening(port));
        EXPECT_TRUE(game.serving());
    }
    // There is no waiting here: the destructor may return only when the server no longer listens.
    EXPECT_FALSE(loopback_port_listening(port));

    // Without the computer player's program nothing starts.
    ::setenv("PATH", server.substr(0, server.rfind('/')).c_str(), 1);
    EXPECT_THROW(Local_game{Local_game_setup{}}, Exception);
}

#endif  // _WIN32

}  // namespace
