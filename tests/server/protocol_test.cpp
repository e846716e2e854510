// The server's side of the game protocol over real loopback connections.

#include "tests/server/board_probe.h"
#include "tests/support/server_fixture.h"
#include "tests/support/raw_peer.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

using Protocol = Server_test;

TEST_F(Protocol, ClientsGetTheLowestFreeSlotAndTheirBackConnection)
{
    Scripted_client first(port());
    first.send(protocol::encode_connect("tester", first.listen_port()));
    EXPECT_EQ(first.read_reply(), "0\n");
    ASSERT_TRUE(first.accept_back());
    EXPECT_TRUE(view.shows(1));

    auto second = joined_client(1);
    auto third = joined_client(2);
    EXPECT_TRUE(view.shows(3));
    EXPECT_EQ(server->player_count(), 3);

    second->send(protocol::encode_disconnect());
    ASSERT_TRUE(slot_freed(1));
    EXPECT_TRUE(view.shows(2));
    // Slots 0 and 2 are taken: the next client gets 1, not 3.
    auto fourth = joined_client(1);
    EXPECT_TRUE(view.shows(3));
}

TEST_F(Protocol, BackConnectionGoesToThePeerWhateverNameIsAnnounced)
{
    // A name elsewhere must not make the server connect there: the address
    // is one no connection can reach, so the test would fail, not hang.
    for (const char* name : {"255.255.255.255", "no-such-host.invalid"}) {
        Scripted_client client(port());
        client.send(protocol::encode_connect(name, client.listen_port()));
        ASSERT_TRUE(client.read_reply()) << name;
        ASSERT_TRUE(client.accept_back()) << name;
        EXPECT_EQ(client.back_connection_peer(), "127.0.0.1") << name;
        client.send(protocol::encode_disconnect());
        EXPECT_EQ(client.next_word(), protocol::shut_down_word) << name;
    }
    EXPECT_TRUE(boxes.all().empty());
}

TEST_F(Protocol, KeyAndMouseActWithTheSlotsSide)
{
    // The client under test holds slot 1; slot 0 is someone else.
    auto other = joined_client(0);
    struct Case {
        const char* what;
        bool connect_first;
        const char* separator;  // between the fields
    };
    const Case cases[] = {
        {"after connect", true, " "},
        {"before connect", false, " "},
        {"split over lines", true, "\n  "},
    };
    int column = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Probe_cell own{column, 10}, foreign{column, 14};
        column += 4;
        const Point own_centre = give_base(*server, 1, own);
        const Point foreign_centre = give_base(*server, 0, foreign);
        const Point pointer{own_centre.x + 6, own_centre.y + 1};

        Scripted_client client(port());
        if (test.connect_first) {
            ASSERT_EQ(client.join(), 1);
        }
        const std::string sep = test.separator;
        auto send_command = [&](std::string_view word, int first, Point at) {
            client.send(std::string(word) + sep + std::to_string(first) + sep + std::to_string(at.x) + sep +
                        std::to_string(at.y) + "\n");
        };
        send_command(protocol::key_word, protocol::key_scuttle, own_centre);
        send_command(protocol::key_word, protocol::key_scuttle, foreign_centre);
        send_command(protocol::mouse_word, protocol::button_right, pointer);
        send_command(protocol::mouse_word, protocol::button_right, Point{foreign_centre.x + 6, foreign_centre.y});
        if (!test.connect_first) {
            ASSERT_EQ(client.join(), 1);  // the reply comes after the commands were applied
        }
        // A final scuttle tells when all before it were applied.
        send_command(protocol::key_word, protocol::key_scuttle, own_centre);
        ASSERT_TRUE(eventually([&] { return base_size_at(*server, own) == 80; }));

        EXPECT_EQ(vectors_at(*server, own), right_click_vectors(*server, own, pointer));
        // Commands act only on the slot's own side.
        EXPECT_EQ(base_size_at(*server, foreign), 100);
        EXPECT_EQ(vectors_at(*server, foreign), (std::array<bool, 6>{}));
        client.send(protocol::encode_disconnect());
        ASSERT_TRUE(slot_freed(1));
    }
}

TEST_F(Protocol, WordsThatAreNoCommandAreSkippedWithTheirFields)
{
    auto client = joined_client(0);
    const Probe_cell skipped{20, 5}, applied{24, 5};
    const Point skipped_at = give_base(*server, 0, skipped);
    const Point applied_at = give_base(*server, 0, applied);
    const std::string fields = " 115 " + std::to_string(skipped_at.x) + " " + std::to_string(skipped_at.y);
    // Exact comparison: case, length and prefixes count.
    client->send("hello 1 2 3\nKEY" + fields + "\nkeys" + fields + " key115" + fields + "\nke" + fields +
                 "\r\n");
    client->send(scuttle(applied_at));
    ASSERT_TRUE(eventually([&] { return base_size_at(*server, applied) == 90; }));
    EXPECT_EQ(base_size_at(*server, skipped), 100);
    EXPECT_EQ(server->player_count(), 1);
}

TEST_F(Protocol, OverlongWordsAreDroppedAndTheHandlerGoesOn)
{
    auto client = joined_client(0);
    const Probe_cell cell{30, 8};
    const Point at = give_base(*server, 0, cell);
    // A long run without white space, then a key word with 300 letters
    // after it: neither is a command, and neither is held whole.
    client->send(std::string(100000, 'x') + " key" + std::string(300, 'y') + " 1 2 3\n");
    client->send(scuttle(at));
    ASSERT_TRUE(eventually([&] { return base_size_at(*server, cell) == 90; }));
    EXPECT_EQ(server->player_count(), 1);
}

TEST_F(Protocol, DisconnectGivesThatClientOneShutDownAndTheOthersNothing)
{
    auto leaving = joined_client(0);
    auto staying = joined_client(1);
    ASSERT_TRUE(view.shows(2));
    leaving->send(protocol::encode_disconnect());
    EXPECT_EQ(leaving->next_word(), protocol::shut_down_word);
    // Then the server closes the back connection: nothing else comes.
    EXPECT_EQ(leaving->next_word(), closed_word);
    EXPECT_TRUE(leaving->command_closed_by_server());
    EXPECT_TRUE(view.shows(1));
    ASSERT_TRUE(slot_freed(0));

    // The first message the other client ever gets is the exit's shut-down.
    server->exit_game();
    EXPECT_EQ(staying->next_word(), protocol::shut_down_word);
}

TEST_F(Protocol, DisconnectBeforeConnectFreesTheSlotAndCountsNobodyOut)
{
    auto counted = joined_client(0);
    Scripted_client anonymous(port());
    ASSERT_TRUE(eventually([&] { return server->inspect([](Board&, const auto& table) { return table[1].in_use; }); }));
    anonymous.send(protocol::encode_disconnect());
    EXPECT_TRUE(anonymous.command_closed_by_server());
    ASSERT_TRUE(slot_freed(1));
    EXPECT_EQ(server->player_count(), 1);
}

TEST_F(Protocol, SeventhClientIsClosedAtOnce)
{
    std::vector<std::unique_ptr<Scripted_client>> six;
    for (int slot = 0; slot < slot_count; ++slot)
        six.push_back(joined_client(slot));
    Scripted_client seventh(port());
    EXPECT_TRUE(seventh.command_closed_by_server());

    // Once a slot is free again, the next client is served.
    six[4]->send(protocol::encode_disconnect());
    ASSERT_TRUE(slot_freed(4));
    auto next = joined_client(4);
    EXPECT_TRUE(view.shows(6));
}

TEST_F(Protocol, ClientThatBreaksItsConnectionIsCountedOutAndFreesItsSlot)
{
    auto breaking = joined_client(0);
    auto staying = joined_client(1);
    ASSERT_TRUE(view.shows(2));
    breaking->break_command_connection();
    ASSERT_TRUE(slot_freed(0));
    EXPECT_TRUE(view.shows(1));
    EXPECT_EQ(server->player_count(), 1);
    // Its back connection is closed, not left open for nobody.
    EXPECT_EQ(breaking->next_word(), closed_word);
    auto next = joined_client(0);
    EXPECT_TRUE(view.shows(2));
}

TEST_F(Protocol, FieldThatIsNoNumberEndsOnlyThatHandler)
{
    auto failing = joined_client(0);
    auto other = joined_client(1);
    const Probe_cell cell{12, 20};
    const Point at = give_base(*server, 1, cell);
    for (const char* bad : {"key 115 x 3\n", "mouse 2 10 -\n"}) {
        SCOPED_TRACE(bad);
        failing->send(bad);
        EXPECT_TRUE(failing->command_closed_by_server());
        ASSERT_TRUE(slot_freed(0));
        EXPECT_TRUE(view.shows(1));
        failing = joined_client(0);
    }
    other->send(scuttle(at));
    EXPECT_TRUE(eventually([&] { return base_size_at(*server, cell) == 90; }));
    EXPECT_TRUE(view.shows(2));
}

TEST_F(Protocol, ConnectWithoutAUsablePortIsAnsweredThenTheClientIsLetGo)
{
    // Refused, not a number (counts as 0), out of range: the reply is sent,
    // the failure shown, and the slot does not stay taken.
    Refusing_port refusing;
    const std::string ports[] = {std::to_string(refusing.port()), "port", "-1", "70000"};
    for (int round = 0; round < 2; ++round)
        for (const std::string& announced : ports) {
            SCOPED_TRACE(announced);
            Scripted_client client(port());
            client.send(std::string(protocol::connect_word) + " tester " + announced + "\n");
            EXPECT_EQ(client.read_reply(), "0\n");
            EXPECT_TRUE(client.command_closed_by_server());
            ASSERT_TRUE(slot_freed(0));
        }
    // Eight failing clients later, nobody is locked out and nobody counted.
    EXPECT_TRUE(boxes.saw("Unable to make connection to remote system"));
    EXPECT_TRUE(boxes.saw("Back connection port out of range"));
    EXPECT_EQ(server->player_count(), 0);
    EXPECT_TRUE(view.history().empty());
    auto client = joined_client(0);
}

TEST_F(Protocol, SecondConnectReplacesTheBackConnectionButCountsOnce)
{
    auto client = joined_client(0);
    ASSERT_TRUE(view.shows(1));
    Scripted_client second_listener(port());  // only for its listening port
    ASSERT_TRUE(eventually([&] { return server->inspect([](Board&, const auto& table) { return table[1].in_use; }); }));
    client->send(protocol::encode_connect("again", second_listener.listen_port()));
    EXPECT_EQ(client->read_reply(), "0\n");
    ASSERT_TRUE(second_listener.accept_back());
    // The old back connection is closed; the new one gets the messages.
    EXPECT_EQ(client->next_word(), closed_word);
    server->exit_game();
    EXPECT_EQ(second_listener.next_word(), protocol::shut_down_word);
    EXPECT_EQ(server->player_count(), 1);
}

// A client that asked for one connection gets its answer, boards and
// shut-down on the command connection and is never connected back to; a
// client beside it that did not ask is served the old way.
TEST_F(Protocol, OneConnectionClientGetsEverythingOnItsCommandConnection)
{
    Scripted_client asking(port());
    ASSERT_EQ(asking.join_on_one_connection(), 0);
    EXPECT_TRUE(view.shows(1));
    auto plain = joined_client(1);
    ASSERT_TRUE(view.shows(2));

    ASSERT_TRUE(server->start_game(Game_options{}));
    tick();
    for (Scripted_client* client : {&asking, plain.get()}) {
        const auto board = client->next_message();
        ASSERT_TRUE(board);
        EXPECT_EQ(board->word, protocol::new_board_word);
        EXPECT_EQ(board->cells.size(), 1540u);
        EXPECT_EQ(client->next_word(), protocol::update_board_word);
    }
    EXPECT_FALSE(asking.accept_back(200ms, false)) << "the server connected back after all";

    // A second "connect" is answered the same way, whole between the boards
    // (and, the game running, followed by the board it catches up with).
    asking.send(protocol::encode_connect("again", asking.listen_port()));
    tick();
    asking.send(protocol::encode_disconnect());
    std::vector<std::string> words;
    for (std::string word = asking.next_word(); word != closed_word && word != "(none)"; word = asking.next_word())
        words.push_back(word);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), protocol::shut_down_word);
    for (std::size_t index = 0; index + 1 < words.size(); ++index)
        EXPECT_TRUE(words[index] == protocol::update_board_word || words[index] == protocol::new_board_word ||
                    words[index] == protocol::on_this_connection_word || words[index] == "0")
            << words[index];
    EXPECT_TRUE(view.shows(1));
    ASSERT_TRUE(slot_freed(0));
    // The other client got the ticks and nothing of the leaving.
    for (std::string word = plain->next_word(200ms); word != "(none)"; word = plain->next_word(200ms))
        EXPECT_EQ(word, protocol::update_board_word);
    EXPECT_TRUE(boxes.all().empty());
}

// On one connection the commands and the boards share the connection both
// ways at once: orders keep acting while updates stream the other way.
TEST_F(Protocol, OrdersOnOneConnectionActWhileItsBoardsFlow)
{
    Scripted_client client(port());
    ASSERT_EQ(client.join_on_one_connection(), 0);
    ASSERT_TRUE(counts(*server, 1));
    ASSERT_TRUE(server->start_game(Game_options{}));
    const Probe_cell own{20, 12};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        server->inspect([](Board& board, const auto&) {
            for (Cell& cell : board.cells)
                cell.changed = true;
            return 0;
        });
        tick();
        const Point centre = give_base(*server, 0, own);
        client.send(protocol::encode_key(protocol::key_scuttle, centre.x, centre.y));
        EXPECT_TRUE(eventually([&] { return base_size_at(*server, own) == 90; }));
    }
    EXPECT_TRUE(boxes.all().empty());
}

}  // namespace
}  // namespace hexmarch::testing
