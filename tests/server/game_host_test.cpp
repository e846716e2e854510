// Several games on one server: real sockets to an in-process host. A peer
// that asks for nothing plays in the first game; ours list the games, join
// or open one, prove a password; games tick each at its own pace, and a game
// nobody is in closes.

#include "tests/support/server_fixture.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/game_list.h"
#include "protocol/words.h"
#include "server/game_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;
using protocol::Refusal;

class Game_host_test : public ::testing::Test {
protected:
    void open(Host_settings settings, Server_settings first = {.port = 0})
    {
        host = std::make_unique<Game_host>(first, settings);
        ASSERT_TRUE(host->open(view));
    }
    std::int32_t port() const { return host->port(); }

    // "list-games" on the client's command connection, and the answer.
    static protocol::Game_list list(Scripted_client& client)
    {
        client.send(protocol::encode_list_games());
        protocol::Game_list_reader reader;
        for (;;) {
            const auto line = client.read_reply(5s);
            if (!line)
                return {};
            const auto status = reader.feed(*line);
            if (status == protocol::Game_list_reader::Status::done)
                return reader.list();
            if (status != protocol::Game_list_reader::Status::more)
                return {};
        }
    }
    protocol::Game_list list()
    {
        Scripted_client client(port());
        return list(client);
    }
    // Joins game, proving password against a fresh nonce when one is given:
    // the side, or -1.
    int join_game(Scripted_client& client, int game, const std::string& password = {}, const std::string& name = "tester")
    {
        std::string lines;
        if (!password.empty()) {
            const std::string nonce = list(client).nonce;
            lines = protocol::encode_game_proof(nonce, protocol::game_proof(password, nonce, game));
        }
        client.send(lines + protocol::encode_join_game(game));
        return client.join(name);
    }
    // What the server answers a request that it refuses, then closes.
    static std::optional<std::string> refusal(Scripted_client& client, const std::string& request)
    {
        client.send(request);
        auto line = client.read_reply(5s);
        if (line && !line->empty() && line->back() == '\n')
            line->pop_back();
        EXPECT_TRUE(client.command_closed_by_server(5s));
        return line;
    }
    static std::string refused(Refusal why)
    {
        std::string line = protocol::encode_game_refused(why);
        line.pop_back();
        return line;
    }

    Recording_view view;
    std::unique_ptr<Game_host> host;
};

int updates_within(Scripted_client& client, std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    int updates = 0;
    while (std::chrono::steady_clock::now() < until)
        if (const auto message = client.next_message(50ms); message && message->word == protocol::update_board_word)
            ++updates;
    return updates;
}

TEST_F(Game_host_test, EachGameHasItsOwnSlotsBoardAndPaceAndAPeerThatAsksNothingPlaysTheFirst)
{
    open({.games = 2});
    // Game 2 at four times the pace, opened by a player.
    Scripted_client opener(port());
    opener.send(protocol::encode_open_game("Quick", {.speed = 4}));
    ASSERT_EQ(opener.read_reply(), protocol::encode_game_opened(3));
    ASSERT_EQ(opener.join("Opener"), 0);

    // A peer that knows nothing of games: side 0 of the first game too.
    Scripted_client plain(port());
    ASSERT_EQ(plain.join("Plain"), 0);
    Scripted_client second(port());
    ASSERT_EQ(join_game(second, 2, {}, "Second"), 0);
    Scripted_client also_first(port());
    ASSERT_EQ(also_first.join("Other"), 1);
    // Counted once each back connection is in, a moment after the answer.
    EXPECT_TRUE(counts(host->first(), 2));
    EXPECT_TRUE(counts(*host->game(2), 1));
    EXPECT_TRUE(counts(*host->game(3), 1));
    // Each learns the players of its own game alone.
    EXPECT_TRUE(plain.wait_for_extension("player 1 Other"));
    EXPECT_TRUE(opener.wait_for_extension("player 0 Opener"));
    EXPECT_FALSE(opener.next_extension(200ms));

    ASSERT_TRUE(host->first().start_game({}));
    // The opener starts its own game; from a player of another it is nothing.
    plain.send(protocol::encode_start_game());
    opener.send(protocol::encode_start_game());
    ASSERT_TRUE(eventually([&] { return host->game(3)->running(); }));
    EXPECT_FALSE(host->game(2)->running());
    // Each board is its own: bases of the sides that play there.
    for (Scripted_client* client : {&plain, &opener}) {
        const auto board = client->wait_for(protocol::new_board_word);
        ASSERT_TRUE(board);
    }
    const int first_pace = updates_within(plain, 2400ms);
    const int quick_pace = updates_within(opener, 2400ms);
    EXPECT_GE(first_pace, 3);
    EXPECT_GT(quick_pace, 2 * first_pace) << first_pace << " against " << quick_pace;
    EXPECT_EQ(second.next_word(100ms), "(none)");
}

TEST_F(Game_host_test, TheListTellsEachGameAndAJoinOfNoGameIsRefused)
{
    open({.games = 2}, {.port = 0, .speed = 2});
    host->set_password(2, "sesame");
    Scripted_client player(port());
    ASSERT_EQ(player.join("Ann"), 0);
    ASSERT_TRUE(host->first().start_game({}));
    Scripted_client watcher(port());
    watcher.send(protocol::encode_watch());
    ASSERT_EQ(join_game(watcher, 2, "sesame"), protocol::watcher_side);

    Scripted_client asker(port());
    const protocol::Game_list games = list(asker);
    EXPECT_TRUE(protocol::hex_word(games.nonce));
    ASSERT_EQ(games.games.size(), 2u);
    const protocol::Table_options options{.time_limit_minutes = 30, .speed = 2};
    EXPECT_EQ(games.games[0], (protocol::Game_entry{1, "Game-1", 1, 0, protocol::Game_state::running, false, options}));
    ASSERT_TRUE(eventually([&] { return host->game(2)->spectator_count() == 1; }));
    EXPECT_EQ(list().games[1], (protocol::Game_entry{2, "Game-2", 0, 1, protocol::Game_state::waiting, true, options}));
    // Every list gives a fresh nonce.
    EXPECT_NE(list().nonce, games.nonce);
    // The same connection may go on to join.
    EXPECT_EQ(join_game(asker, 1), 1);

    Scripted_client lost(port());
    EXPECT_EQ(refusal(lost, protocol::encode_join_game(7)), refused(Refusal::no_game));
    Scripted_client garbled(port());
    EXPECT_EQ(refusal(garbled, "join-game x\n"), refused(Refusal::bad_request));
}

TEST_F(Game_host_test, PlayersOpenGamesUpToTheLimitAndOnlyTheOpenerStartsOne)
{
    open({.games = 1, .most_games = 2});
    Scripted_client bad(port());
    EXPECT_EQ(refusal(bad, protocol::encode_open_game("Fast", {.speed = 11})), refused(Refusal::bad_request));

    Scripted_client opener(port());
    opener.send(protocol::encode_open_game("Mine", {.bases = 3, .explore = false}));
    ASSERT_EQ(opener.read_reply(), protocol::encode_game_opened(2));
    ASSERT_EQ(opener.join("Opener"), 0);
    Scripted_client full(port());
    EXPECT_EQ(refusal(full, protocol::encode_open_game("More", {})), refused(Refusal::too_many_games));

    Scripted_client joiner(port());
    ASSERT_EQ(join_game(joiner, 2, {}, "Joiner"), 1);
    joiner.send(protocol::encode_start_game());
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(host->game(2)->running());
    opener.send(protocol::encode_start_game());
    // With the options it was opened with: three bases each, no fog.
    const auto board = joiner.wait_for(protocol::new_board_word);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->header, "0 1");
    int own_bases = 0;
    for (const Wire_cell& cell : board->cells)
        own_bases += cell.is_base == 1 && cell.owner == 1 ? 1 : 0;
    EXPECT_EQ(own_bases, 3);
    EXPECT_TRUE(host->game(2)->running());
    EXPECT_EQ(list().games[1].name, "Mine");
}

TEST_F(Game_host_test, AGameNobodyIsInClosesAndTheGamesOfTheStartStay)
{
    open({.games = 2, .idle_close_ms = 300});
    {
        Scripted_client opener(port());
        opener.send(protocol::encode_open_game("Brief", {}));
        ASSERT_EQ(opener.read_reply(), protocol::encode_game_opened(3));
        ASSERT_EQ(opener.join("Opener"), 0);
        // Someone in it: it stays past the idle time.
        std::this_thread::sleep_for(600ms);
        ASSERT_NE(host->game(3), nullptr);
        opener.send(protocol::encode_disconnect());
        ASSERT_TRUE(opener.command_closed_by_server());
    }
    ASSERT_TRUE(eventually([&] { return host->game(3) == nullptr; }));
    EXPECT_EQ(host->numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(list().games.size(), 2u);
    Scripted_client late(port());
    EXPECT_EQ(refusal(late, protocol::encode_join_game(3)), refused(Refusal::no_game));
    EXPECT_EQ(host->first().figures().games.load(), 2);
}

TEST_F(Game_host_test, APasswordIsProvedOnceAndAPeerThatCannotProveItIsClosed)
{
    open({.games = 2, .password = "sesame"});
    Scripted_client right(port());
    EXPECT_EQ(join_game(right, 2, "sesame"), 0);

    Scripted_client wrong(port());
    const std::string nonce = list(wrong).nonce;
    EXPECT_EQ(refusal(wrong, protocol::encode_game_proof(nonce, protocol::game_proof("open", nonce, 2)) +
                                 protocol::encode_join_game(2)),
              refused(Refusal::wrong_password));
    // The refused nonce is spent; so is a good one used before, and a proof
    // for another game does not do.
    Scripted_client replay(port());
    EXPECT_EQ(refusal(replay, protocol::encode_game_proof(nonce, protocol::game_proof("sesame", nonce, 2)) +
                                  protocol::encode_join_game(2)),
              refused(Refusal::wrong_password));
    Scripted_client elsewhere(port());
    const std::string fresh = list(elsewhere).nonce;
    EXPECT_EQ(refusal(elsewhere, protocol::encode_game_proof(fresh, protocol::game_proof("sesame", fresh, 1)) +
                                     protocol::encode_join_game(2)),
              refused(Refusal::wrong_password));
    // A join without a proof goes in, gives no orders, and is turned away
    // at its "connect".
    const auto refused_before = host->first().figures().commands_refused.load();
    Scripted_client unproved(port());
    EXPECT_EQ(refusal(unproved, protocol::encode_join_game(2) + protocol::encode_key('a', 3, 3) +
                                    protocol::encode_connect("Unproved", unproved.listen_port())),
              refused(Refusal::wrong_password));
    EXPECT_EQ(host->first().figures().commands_refused.load(), refused_before + 1);

    // The first game has it too: a peer built to know nothing of it gets no
    // answer to "connect", and is closed.
    Scripted_client plain(port());
    plain.send(protocol::encode_connect("Plain", plain.listen_port()));
    EXPECT_FALSE(plain.read_reply(2s));
    EXPECT_TRUE(plain.command_closed_by_server(1s));
    Scripted_client ours(port());
    EXPECT_EQ(join_game(ours, 1, "sesame"), 0);
    EXPECT_TRUE(counts(host->first(), 1));
    EXPECT_GE(host->first().figures().drops[static_cast<std::size_t>(Drop_reason::refused)].load(), 5u);
}

TEST_F(Game_host_test, APlayerComesBackToItsSeatInAGameWithAPasswordByItsTokenAlone)
{
    open({.games = 2, .password = "sesame"}, {.port = 0, .seat_grace_seconds = 60});
    // Players of game 2 who asked for seats; the token of the first.
    const auto seated = [&](Scripted_client& client, const std::string& name, int side) {
        const std::string nonce = list(client).nonce;
        client.send(protocol::encode_game_proof(nonce, protocol::game_proof("sesame", nonce, 2)) +
                    protocol::encode_join_game(2) + protocol::encode_seat_wanted());
        EXPECT_EQ(client.join(name), side);
        for (auto line = client.next_extension(); line; line = client.next_extension())
            if (line->starts_with(protocol::seat_token_word))
                return line->substr(protocol::seat_token_word.size() + 1, 32);
        return std::string();
    };
    Scripted_client ann(port());
    const std::string token = seated(ann, "Ann", 0);
    ASSERT_TRUE(protocol::seat_token_shape(token));
    Scripted_client bob(port());
    seated(bob, "Bob", 1);
    ASSERT_TRUE(host->game(2)->start_game({}));

    ann.break_command_connection();
    ASSERT_TRUE(bob.wait_for_extension("side-held 0 " + std::to_string(protocol::held_still)));
    // The nonce it proved with is spent; its token lets it back without
    // the password, into the same side.
    Scripted_client back(port());
    back.send(protocol::encode_join_game(2) + protocol::encode_seat_claim(token));
    EXPECT_EQ(back.join("Ann"), 0);
    EXPECT_TRUE(bob.wait_for_extension("side-back 0"));
    // A wrong token is no password.
    Scripted_client guess(port());
    EXPECT_EQ(refusal(guess, protocol::encode_join_game(2) + protocol::encode_seat_claim(token) +
                                 protocol::encode_connect("Guess", guess.listen_port())),
              refused(Refusal::wrong_password));
}

TEST_F(Game_host_test, WhenTheFirstGameIsFullANewcomerWaitsElsewhereForItsGame)
{
    // No spectators: the first game has its six slots and nothing more.
    open({.games = 2}, {.port = 0, .spectator_limit = 0});
    std::vector<std::unique_ptr<Scripted_client>> six;
    for (int side = 0; side < slot_count; ++side) {
        six.push_back(std::make_unique<Scripted_client>(port()));
        ASSERT_EQ(six.back()->join(), side);
    }
    Scripted_client newcomer(port());
    EXPECT_EQ(join_game(newcomer, 2, {}, "Late"), 0);
    Scripted_client lister(port());
    EXPECT_EQ(list(lister).games.size(), 2u);
    // One that asks for no game finds the first full, as ever.
    Scripted_client plain(port());
    plain.send(protocol::encode_connect("Plain", plain.listen_port()));
    EXPECT_FALSE(plain.read_reply(2s));
    EXPECT_TRUE(plain.command_closed_by_server(1s));
    EXPECT_TRUE(counts(*host->game(2), 1));
    EXPECT_TRUE(counts(host->first(), 6));
}

}  // namespace
}  // namespace hexmarch::testing
