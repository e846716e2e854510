// Seats: the table's holds, claims and expiry; on the real server over
// loopback, a player that asked for a seat drops and comes back to the same
// side with the whole board, its side held still or played by the
// computer meanwhile, while a peer that asked for nothing sees none of it.

#include "server/seats.h"

#include "bot/levels.h"

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;
using Clock = Seat_table::Clock;

// Table-driven: the cases run their steps in order on a fresh table where side 0 has ann's token
// and side 1 has bob's. Each step passes its own time as an offset from a fixed start, so two
// minutes of grace are tested without waiting.
TEST(Seat_table, HoldsClaimsAndExpiry)
{
    const std::string ann = make_seat_token();
    const std::string bob = make_seat_token();
    const Clock::time_point start{};
    struct Step {
        enum class Do { hold, claim, expire, forget } what;
        int side = 0;
        std::string token{};
        std::chrono::seconds at{};
        // Left empty, it means the claim must give no side. Steps other than claim don't read it.
        std::optional<int> claimed{};  // claim: the side it gives
    };
    // The near-miss token keeps ann's first 31 characters and swaps the next for another hex
    // digit, so it still has a token's shape and can fail only on its value.
    const struct {
        const char* name;
        std::vector<Step> steps;
        // A claim that comes too late gives nothing but doesn't free the seat: after the claim at
        // 120s side 0 is still held, and only an expire step moves it on.
        Seat_table::State ann_after;  // side 0's state at the end
    } cases[] = {
        {"a held seat is claimed with its token within the grace",
         {{Step::Do::hold, 0, "", 0s}, {Step::Do::claim, 0, ann, 119s, 0}}, Seat_table::State::none},
        {"a token is used up by its claim",
         {{Step::Do::hold, 0, "", 0s}, {Step::Do::claim, 0, ann, 1s, 0}, {Step::Do::claim, 0, ann, 2s, {}}},
         Seat_table::State::none},
        {"a wrong token gives nothing, and the right one still works",
         {{Step::Do::hold, 0, "", 0s},
          {Step::Do::claim, 0, make_seat_token(), 1s, {}},
          {Step::Do::claim, 0, ann.substr(0, 31) + (ann[31] == '0' ? "1" : "0"), 1s, {}},
          {Step::Do::claim, 0, "", 1s, {}},
          {Step::Do::claim, 0, ann, 2s, 0}},
         Seat_table::State::none},
        {"each token names its own side",
         {{Step::Do::hold, 0, "", 0s}, {Step::Do::hold, 1, "", 0s}, {Step::Do::claim, 0, bob, 1s, 1}},
         Seat_table::State::held},
        {"an expired token gives nothing", {{Step::Do::hold, 0, "", 0s}, {Step::Do::claim, 0, ann, 120s, {}}},
         Seat_table::State::held},
        {"expiry frees the seat, or the computer keeps it",
         {{Step::Do::hold, 0, "", 0s}, {Step::Do::expire, 0, "", 120s}, {Step::Do::claim, 0, ann, 121s, {}}},
         Seat_table::State::none},
        {"a client back before its drop was seen gets its side", {{Step::Do::claim, 0, ann, 0s, 0}},
         Seat_table::State::none},
        {"a freed side's token names nothing", {{Step::Do::forget, 0, "", 0s}, {Step::Do::claim, 0, ann, 0s, {}}},
         Seat_table::State::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seat_table table;
        table.issue(0, ann);
        table.issue(1, bob);
        for (const Step& step : c.steps) {
            switch (step.what) {
            case Step::Do::hold:
                // With 120s of grace from 0s, a claim at 119s succeeds and one at 120s fails: the
                // deadline itself is already too late.
                EXPECT_TRUE(table.hold(step.side, start + step.at, 120s));
                break;
            case Step::Do::claim:
                EXPECT_EQ(table.claim(step.token, start + step.at), step.claimed);
                break;
            case Step::Do::expire:
                // The result lists the sides whose wait ran out. False frees them, so their state
                // becomes none; true, used further down, leaves them kept.
                EXPECT_EQ(table.expire(start + step.at, false), std::vector<int>{step.side});
                break;
            case Step::Do::forget:
                table.forget(step.side);
                break;
            }
        }
        EXPECT_EQ(table.state(0), c.ann_after);
    }

    // No token, or no grace: nothing is held.
    Seat_table table;
    // Side 2 has no token yet, so even a good grace can't hold it. The next check has the token
    // but a grace of zero.
    EXPECT_FALSE(table.hold(2, start, 120s));
    table.issue(2, ann);
    EXPECT_FALSE(table.hold(2, start, 0s));
    // The computer keeps a seat whose wait ran out; its token is gone.
    EXPECT_TRUE(table.hold(2, start, 5s));
    // The deadline is the hold's time plus its grace. Expiry one second before it returns no side,
    // and expiry exactly on it returns side 2.
    EXPECT_EQ(table.next_expiry(), start + 5s);
    EXPECT_TRUE(table.expire(start + 4s, true).empty());
    EXPECT_EQ(table.expire(start + 5s, true), std::vector<int>{2});
    EXPECT_EQ(table.state(2), Seat_table::State::kept);
    // A kept seat waits for nothing, so no deadline is left once it has expired.
    EXPECT_FALSE(table.next_expiry());
    EXPECT_FALSE(table.claim(ann, start + 5s));
}

TEST(Seat_table, TokensAreFreshHexOfTheWiresShape)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string token = make_seat_token();
        EXPECT_TRUE(protocol::seat_token_shape(token)) << token;
        seen.insert(token);
    }
    // The set drops repeats, so its size reaches 64 only if no two tokens were equal.
    EXPECT_EQ(seen.size(), 64u);
}

class Seats_test : public Server_test {
protected:
    // Replaces the fixture's server with one that has this grace and level. A level of -1 holds a
    // side still; zero or more lets the computer play it. The update loop is off, so the game
    // moves only when a test calls tick().
    void serve(int grace_seconds, int held_side_level)
    {
        server = std::make_unique<Server>(random, Server_settings{.port = 0,
                                                                   .run_update_loop = false,
                                                                   .seat_grace_seconds = grace_seconds,
                                                                   .held_side_level = held_side_level});
        server->open(view);
        // A new server's clock starts again.
        clock_started = false;
    }

    // A client that asks for a seat and joins; its token.
    std::string seat_client(Scripted_client& client, int expected_slot, const std::string& claim = "")
    {
        // The seat line has to go out before the join, because the join's answer already depends
        // on it: a good claim gives the old side, not the first free one.
        client.send(claim.empty() ? protocol::encode_seat_wanted() : protocol::encode_seat_claim(claim));
        EXPECT_EQ(client.join(), expected_slot);
        // Lines before the token, such as those naming other players, are read and thrown away
        // here, so a test that checks them must join by hand.
        for (auto line = client.next_extension(); line; line = client.next_extension()) {
            std::istringstream words(*line);
            std::string word, token;
            // A line that ends after the token leaves this at -1, which matches no grace.
            int seconds = -1;
            words >> word >> token >> seconds;
            if (word == protocol::seat_token_word) {
                EXPECT_TRUE(protocol::seat_token_shape(token)) << *line;
                EXPECT_EQ(seconds, grace) << *line;
                return token;
            }
        }
        ADD_FAILURE() << "no seat token came";
        return {};
    }

    // A held slot is still in use and still counted but has no back connection. The server notices
    // a drop in its own time, so this polls; tests wait for it before relying on the hold.
    bool held(int slot)
    {
        return eventually([&] {
            return server->inspect([&](Board&, const auto& table) {
                return table[slot].in_use && table[slot].counted && !table[slot].back_connection;
            });
        });
    }

    int owned_cells(int side)
    {
        return server->inspect([&](Board& board, const auto&) {
            int count = 0;
            for (const Cell& cell : board.cells)
                count += cell.owner == side ? 1 : 0;
            return count;
        });
    }

    // The seconds seat_client expects in the token line. A test with another grace must set this
    // and pass the same value to serve().
    int grace = 60;
};

TEST_F(Seats_test, ADroppedPlayerComesBackToItsSideWithTheBoardAndAPeerThatAskedNothingSeesNone)
{
    serve(grace, -1);
    Scripted_client ann(port());
    const std::string token = seat_client(ann, 0);
    const auto old = joined_client(1);  // asks for no seat
    Scripted_client bob(port());
    seat_client(bob, 2);
    ASSERT_TRUE(server->start_game({.explore = false}));
    for (int i = 0; i < 5; ++i)
        tick();

    // Breaks the connection without a disconnect message. That difference is what earns a hold: a
    // player who sends the message gives up the side at once.
    ann.break_command_connection();
    ASSERT_TRUE(held(0));
    EXPECT_TRUE(bob.wait_for_extension("side-held 0 " + std::to_string(protocol::held_still)));
    // The held side still counts as a player, so the total stays at three and carol below gets
    // side 3 rather than 0.
    EXPECT_EQ(server->player_count(), 3);
    // Nobody takes the held side, and nobody hears it is free.
    Scripted_client carol(port());
    EXPECT_EQ(carol.join("carol"), 3);
    EXPECT_TRUE(old->wait_for_extension("player 3 carol"));

    // Back with the token: the same side, who plays, the clock, the whole
    // board, and a new token.
    for (int i = 0; i < 3; ++i)
        tick();
    Scripted_client back(port());
    back.send(protocol::encode_seat_claim(token));
    // Joins by hand rather than through seat_client, because the exact order of what follows is
    // checked: the other players, its own line, the clock, the board, then the new token.
    ASSERT_EQ(back.join(), 0);
    EXPECT_EQ(back.next_extension(), "player 1 tester");
    EXPECT_EQ(back.next_extension(), "player 2 tester");
    EXPECT_EQ(back.next_extension(), "player 3 carol");
    EXPECT_EQ(back.next_extension(), "player 0 tester");
    EXPECT_EQ(back.next_extension(), "game-clock 3");
    const auto board = back.next_message();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->word, protocol::new_board_word);
    expect_server_cells(*server, board->cells);
    const auto renewed = back.next_extension();
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->starts_with("seat-token ")) << *renewed;
    // The new token must differ from the old one, which the claim used up.
    EXPECT_EQ(renewed->find(token), std::string::npos);
    EXPECT_TRUE(bob.wait_for_extension("side-back 0"));
    EXPECT_EQ(server->player_count(), 4);
    tick();
    EXPECT_EQ(back.next_word(), protocol::update_board_word);

    // The peer that asked for nothing heard of carol alone, and the old
    // token names nothing now.
    EXPECT_FALSE(old->next_extension(200ms));
    Scripted_client again(port());
    again.send(protocol::encode_seat_claim(token));
    // Sides 0 to 3 are taken, so a used token leads to an ordinary join on side 4.
    EXPECT_EQ(again.join(), 4);
}

TEST_F(Seats_test, AWrongOrExpiredTokenIsAnOrdinaryJoinAndTheSideFreesAfterTheGrace)
{
    // Set before serve() so that the server and seat_client agree. One second keeps the real wait
    // for expiry short.
    grace = 1;
    serve(grace, -1);
    Scripted_client ann(port());
    const std::string token = seat_client(ann, 0);
    const auto old = joined_client(1);
    ASSERT_TRUE(server->start_game({}));
    ann.break_command_connection();
    ASSERT_TRUE(held(0));
    Scripted_client wrong(port());
    wrong.send(protocol::encode_seat_claim(make_seat_token()));
    // Side 0 is held and side 1 taken, so the wrong token gets the next free side and leaves the
    // hold alone.
    EXPECT_EQ(wrong.join(), 2);

    // After the grace the side is freed as any left side is.
    EXPECT_TRUE(old->wait_for_extension("side-free 0", 3s));
    EXPECT_TRUE(counts(*server, 2));
    const auto dan = joined_client(0);
    Scripted_client late(port());
    late.send(protocol::encode_seat_claim(token));
    // By now dan has side 0, old side 1 and wrong side 2, so the expired token gives only the next
    // free side, 3.
    EXPECT_EQ(late.join(), 3);
}

TEST_F(Seats_test, NothingIsHeldWhenNoGameRunsOrAPlayerLeavesOrIsKicked)
{
    serve(grace, -1);
    Scripted_client ann(port());
    seat_client(ann, 0);
    ann.break_command_connection();
    // The client did ask for a seat, but no game has started, so its drop frees the slot instead
    // of holding it.
    EXPECT_TRUE(slot_freed(0));

    ASSERT_TRUE(server->start_game({}));
    Scripted_client bob(port());
    seat_client(bob, 0);
    bob.send(protocol::encode_disconnect());
    EXPECT_TRUE(slot_freed(0));
    Scripted_client carol(port());
    seat_client(carol, 0);
    ASSERT_TRUE(server->kick(0));
    EXPECT_TRUE(slot_freed(0));

    // A held seat frees when the game stops, and when the operator kicks it.
    Scripted_client dan(port());
    seat_client(dan, 0);
    Scripted_client eve(port());
    seat_client(eve, 1);
    dan.break_command_connection();
    eve.break_command_connection();
    ASSERT_TRUE(held(0));
    ASSERT_TRUE(held(1));
    // The kick comes before the stop, since stopping the game frees held seats too and would hide
    // whether the kick worked.
    ASSERT_TRUE(server->kick(1));
    EXPECT_TRUE(slot_freed(1));
    server->stop_game();
    EXPECT_TRUE(slot_freed(0));
    EXPECT_TRUE(counts(*server, 0));
}

// The computer plays a held side and hands it back; one held still stands.
TEST_F(Seats_test, AHeldSideIsPlayedByTheComputerOrStandsStill)
{
    const struct {
        int level;
        bool grows;
    } cases[] = {{highest_level, true}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        serve(grace, c.level);
        Scripted_client ann(port());
        const std::string token = seat_client(ann, 0);
        Scripted_client bob(port());
        seat_client(bob, 1);
        ASSERT_TRUE(server->start_game({.explore = false}));
        tick();
        ann.break_command_connection();
        ASSERT_TRUE(held(0));
        const int holder = c.level >= 0 ? protocol::held_by_computer : protocol::held_still;
        EXPECT_TRUE(bob.wait_for_extension("side-held 0 " + std::to_string(holder)));
        // Counted once the hold is confirmed, so growth over the next 40 ticks comes from whoever
        // plays the held side and not from ann.
        const int before = owned_cells(0);
        for (int i = 0; i < 40; ++i)
            tick();
        if (c.grows)
            EXPECT_GT(owned_cells(0), before);
        else
            EXPECT_EQ(owned_cells(0), before);

        Scripted_client back(port());
        back.send(protocol::encode_seat_claim(token));
        EXPECT_EQ(back.join(), 0);
        EXPECT_TRUE(bob.wait_for_extension("side-back 0"));
        // Handed back: with its orders cleared, the side gets no new ones
        // while its player gives none.
        server->inspect([](Board& board, const auto&) {
            for (Cell& cell : board.cells)
                if (cell.owner == 0)
                    cell.vectors = {};
        });
        for (int i = 0; i < 20; ++i)
            tick();
        // Counts the directions set in side 0's cells. Any above zero would mean something still
        // gives orders for a side whose player is back and silent.
        EXPECT_EQ(server->inspect([](Board& board, const auto&) {
            int ordered = 0;
            for (const Cell& cell : board.cells)
                for (const bool vector : cell.vectors)
                    ordered += cell.owner == 0 && vector ? 1 : 0;
            return ordered;
        }), 0);
    }
}

}  // namespace
}  // namespace hexmarch::testing
