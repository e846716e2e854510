// The client's server link against a server played by the test over
// loopback: the announcement, the back connection's words, shut-down, a
// lost server and closing.

#include "client/client.h"
#include "client/computer_name.h"
#include "common/exception.h"
#include "tests/support/scripted_server.h"
#include "tests/support/private_network.h"
#include "tests/support/listening_ports.h"
#include "tests/support/raw_peer.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// Holds one client and one scripted server on loopback, with recorders in place of the window, the
// board window and the message boxes. The test thread plays both the window thread and the server,
// while the client's link runs on threads of its own; results are therefore awaited with
// eventually before they are compared.
class Server_link : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.server_host = "127.0.0.1";
        client.window = &window;
        client.board_window = &drawn;
        source.explore = false;
    }
    // The link has to end before the members are destroyed: drawn goes before client, and
    // client.board_window still points to it. Some tests have ended the link already or never
    // started it, so the call must also do for these.
    void TearDown() override { client.end_server_link(); }

    // Starts the link, then plays the window thread's "connect" (which
    // returns at once) while the server answers it with side.
    void join(std::int32_t side = 0, std::string* name = nullptr, std::int32_t* port = nullptr)
    {
        client.start_server_link();
        server.accept_client();
        // The link posts a request to the window, and send_connect plays the window's answer to
        // it. A failed ASSERT leaves join only; the test that called it runs on.
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        const std::int32_t announced = server.answer_connect(side, name);
        if (port != nullptr)
            *port = announced;
        ASSERT_TRUE(eventually([&] { return client.side_known(); }));
    }

    // Starts another client's link against another server, up to the
    // window's request to send "connect".
    static void start_other(Client& other, Scripted_server& other_server, Recording_client_window& other_window)
    {
        other.server_host = "127.0.0.1";
        other.window = &other_window;
        other.start_server_link();
        other_server.accept_client();
        ASSERT_TRUE(eventually([&] { return other_window.connect_posts() == 1; }));
    }

    // The same with a server that grants one connection.
    void join_here(std::int32_t side)
    {
        client.start_server_link();
        server.accept_client();
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        // No port is announced here: the grant makes a back connection needless, so the server
        // answers with the side on the connection it already has.
        server.answer_connect_here(side);
        ASSERT_TRUE(eventually([&] { return client.side_known(); }));
    }

    // Marks one cell of the server's board changed with the given troops.
    void change(int column, int row, double troops)
    {
        Cell& c = source.cell(column, row);
        c.troops = troops;
        c.owner = 1;
        // send_changes goes by this mark; without it the cell would stay out of the update.
        c.changed = true;
    }

    void send_one_change(int column, int row, double troops)
    {
        // Earlier marks are cleared so that the update holds exactly one record, which the tests
        // count on when they look at draws and passes.
        source.clear_changes();
        change(column, row, troops);
        server.send_changes(source);
    }

    bool drawn_cell(int column, int row, double troops) const
    {
        for (const auto& d : drawn.cells())
            if (d.column == column && d.row == row && d.troops == troops)
                return true;
        return false;
    }

    Box_recorder boxes;
    Scripted_server server;
    Recording_client_window window;
    // The order of the members matters: client is built from the port of server, and drawn from
    // client.board, so server must come first and drawn after client.
    Client client{server.port()};
    Recording_board_window drawn{client.board};
    Board source;  // the server's board
};

TEST_F(Server_link, ConnectAnnouncesNameAndRealListeningPortAndTakesTheReplyAsOwnSide)
{
    std::string name;
    std::int32_t port = 0;
    join(3, &name, &port);

    EXPECT_EQ(name, computer_name());
    // listen_port is 0 while the client does not listen, so any other number is a real port.
    EXPECT_NE(port, 0);
    // The server reached the client at that port: the board comes through.
    server.send_board(source);
    EXPECT_TRUE(eventually([&] { return window.repaint_posts() == 1; }));
    EXPECT_EQ(client.board.own_side, 3);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, NewBoardIsReadAndRepaintedWholeAndTheCellsOfAnUpdateAreDrawnInOnePass)
{
    join(3);
    source.cell(4, 2).height = 30;
    source.cell(4, 2).owner = 3;
    server.send_board(source);
    ASSERT_TRUE(eventually([&] { return window.repaint_posts() == 1; }));
    EXPECT_EQ(client.board.cell(4, 2).height, 30);
    EXPECT_EQ(client.board.cell(4, 2).owner, 3);
    // The window thread draws a new board; the link draws nothing of it.
    EXPECT_EQ(drawn.count(), 0u);

    source.clear_changes();
    change(7, 3, 50);
    change(8, 3, 20);
    server.send_changes(source);
    ASSERT_TRUE(eventually([&] { return drawn.count() == 2; }));
    const auto cells = drawn.cells();
    EXPECT_EQ(cells[0].column, 7);
    EXPECT_EQ(cells[0].troops, 50);
    EXPECT_EQ(cells[1].column, 8);
    EXPECT_EQ(cells[1].troops, 20);
    EXPECT_EQ(cells[0].own_side, 3);
    EXPECT_EQ(drawn.pass_count(), 1);
    EXPECT_EQ(client.board.cell(7, 3).troops, 50);

    // An update with nothing changed reads no record and draws nothing.
    source.clear_changes();
    // The empty update leaves no trace to wait for, so a one-cell update follows it. If that one
    // is drawn, the empty one took no bytes too many, and a pass count of 2 shows that it opened
    // no pass.
    server.send_changes(source);
    send_one_change(9, 3, 10);
    ASSERT_TRUE(eventually([&] { return drawn.count() == 3; }));
    EXPECT_EQ(drawn.pass_count(), 2);
    EXPECT_EQ(window.repaint_posts(), 1);
    EXPECT_TRUE(boxes.shown().empty());
}

// Each word is followed by a one-cell update: had the word been taken for a
// command, the update would be misread, or (after a shut-down) never read.
TEST_F(Server_link, WordsThatAreNoCommandAreSkippedAndOnlyExactWordsMatch)
{
    join();
    // Near misses of the real commands: another case, a character too many or too few, besides a
    // word of the client's own and a bare number.
    const char* skipped[] = {
        "hello",      "new-boardx",   "New-board", "NEW-BOARD", "new-boar", "update-board2",
        "Update-board", "update-boar", "shut-downs", "Shut-down", "disconnect", "1",
    };
    // Each word gets its own column and troops, 0 with 10 up to 11 with 21, so a cell drawn after
    // an earlier word cannot pass for the answer to this one.
    int column = 0;
    for (const char* word : skipped) {
        SCOPED_TRACE(word);
        server.send(std::string(word) + " 7 x\n");
        send_one_change(column, 1, 10 + column);
        EXPECT_TRUE(eventually([&] { return drawn_cell(column, 1, 10 + column); }));
        ++column;
    }
    EXPECT_EQ(window.repaint_posts(), 0);
    EXPECT_TRUE(client.disconnect_due());
    EXPECT_FALSE(client.server_link_ended());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, AfterShutDownTheLinkEndsCommandsStillGoAndClosingSendsNothing)
{
    join();
    server.send_board(source);
    server.send(protocol::encode_shut_down());
    ASSERT_TRUE(eventually([&] { return client.server_link_ended(); }));
    // The server has said goodbye itself, so it is owed no disconnect; closing below stays silent
    // for this reason.
    EXPECT_FALSE(client.disconnect_due());
    EXPECT_EQ(window.repaint_posts(), 1);

    client.send_mouse(2, 30, 40);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, 30, 40));

    client.stop_server_link();
    EXPECT_TRUE(server.command_ends_silently());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, ClosingSendsDisconnectThenPausesBeforeTheConnectionCloses)
{
    join();
    client.stop_server_link();
    EXPECT_EQ(server.word(), protocol::disconnect_word);
    // Time starts when the word is heard, a little after it was sent, so the bound must leave room
    // below the real pause.
    const auto heard = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.command_ends_silently());
    // The pause is the command thread's, after the word went out.
    EXPECT_GE(std::chrono::steady_clock::now() - heard, std::chrono::milliseconds(90));
}

TEST_F(Server_link, AServerThatNeverAnswersConnectHoldsNoCallOfTheWindowThread)
{
    client.start_server_link();
    server.accept_client();
    ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
    client.send_connect();
    // These two lines are queued behind connect. They may go out only after its reply, and the
    // check at the end shows that they never do.
    client.send_mouse(0, 10, 20);
    client.send_key('a');
    EXPECT_EQ(server.word(), protocol::one_connection_word);
    EXPECT_EQ(server.word(), protocol::compact_boards_word);
    EXPECT_EQ(server.word(), protocol::seat_wanted_word);
    // No grant: the port follows, once the client listens.
    const std::string line = server.command_line();
    EXPECT_EQ(line, protocol::encode_connect(computer_name(), client.listen_port.load()));
    // No reply: the lines after "connect" wait for it, the window does not.
    const auto began = std::chrono::steady_clock::now();
    client.stop_server_link();
    client.end_server_link();
    // The window must be able to close at once although the reply is still owed. The connection
    // then ends with neither the queued lines nor a disconnect, as connect was sent but never
    // answered.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_FALSE(client.side_known());
    EXPECT_TRUE(server.command_ends_silently()) << "nothing written after the unanswered connect";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, ABackConnectionFromAnotherAddressIsClosedAndTheServersIsTaken)
{
    client.start_server_link();
    server.accept_client();
    ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
    client.send_connect();
    // No grant: the client listens. Another process that found the port,
    // with a word that would end the link; it is taken, and closed, once
    // the answer says to take one.
    ASSERT_TRUE(eventually([&] { return client.listen_port.load() != 0; }));
    // The stranger connects first and has its shut-down waiting before the server answers, so a
    // client that trusted the first connection it found would end its link.
    Raw_peer stranger = connect_from_other_address(client.listen_port.load());
    stranger.send_piece(protocol::encode_shut_down());
    server.answer_connect(2);
    ASSERT_TRUE(eventually([&] { return client.side_known(); }));
    EXPECT_TRUE(eventually([&] { return !stranger.take_waiting(1); })) << "the stranger was not closed";
    EXPECT_FALSE(client.server_link_ended());
    source.cell(4, 2).height = 30;
    server.send_board(source);
    ASSERT_TRUE(eventually([&] { return window.repaint_posts() == 1; }));
    EXPECT_EQ(client.board.cell(4, 2).height, 30);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Server_link_reply, NoSideOrNoReplyLeavesTheClientUnjoinedAndSaysWhy)
{
    // Sides run from 0 to 5, so 6 and -1 are the nearest wrong numbers. The same unreadable word
    // is tried with the connection left open and closed: closing must not turn it into a full
    // server.
    const struct {
        const char* name;
        std::string reply;
        bool then_close;
        const char* state;
    } cases[] = {
        {"no reply: the server is full", "", true, "The server is full"},
        {"a side past the last", "6\n", false, "The server's reply was not understood"},
        {"a negative side", "-1\n", false, "The server's reply was not understood"},
        {"no number", "welcome\n", false, "The server's reply was not understood"},
        {"no number, then closed", "welcome\n", true, "The server's reply was not understood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box_recorder boxes;
        Scripted_server server;
        Recording_client_window window;
        Client client{server.port()};
        client.server_host = "127.0.0.1";
        client.window = &window;
        client.start_server_link();
        server.accept_client();
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        // The requests come first and in this order, then the connect line; all of it is read
        // before replying, so the reply or the close meets a client that waits for its side.
        EXPECT_EQ(server.word(), protocol::one_connection_word);
        EXPECT_EQ(server.word(), protocol::compact_boards_word);
        EXPECT_EQ(server.word(), protocol::seat_wanted_word);
        const std::string line = server.command_line();
        EXPECT_EQ(line, protocol::encode_connect(computer_name(), client.listen_port.load()));
        if (!c.reply.empty())
            server.command << c.reply.c_str() << std::flush;
        if (c.then_close)
            server.command.close_connection();
        // There is no side to wait for, so leaving the connecting state marks that the reply was
        // dealt with.
        ASSERT_TRUE(eventually([&] { return client.status.facts().link != Link_state::connecting; }));
        EXPECT_EQ(status_texts(client.status.facts(), {}, "here", Status_clock::now()).state, c.state);
        EXPECT_FALSE(client.side_known());
        client.stop_server_link();
        client.end_server_link();
        EXPECT_TRUE(boxes.shown().empty());
    }
}

TEST_F(Server_link, ClosingWhileTheServerNeverConnectedBackStillSendsDisconnect)
{
    client.start_server_link();
    server.accept_client();
    ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
    // The window never sent connect here, so no reply is owed and disconnect can go out. After an
    // unanswered connect, closing sends nothing.
    client.stop_server_link();
    EXPECT_EQ(server.word(), protocol::disconnect_word);
}

// How the server goes away, and what the box then says.
struct Break {
    const char* name;
    std::function<void(Scripted_server&, const Board&)> act;
    const char* message;
    const char* module;  // the throw site's file where it is ours
    bool one_connection = false;  // the boards come on the command connection
};

// Runs the body below once for each Break, with a fresh fixture, so a broken link is not carried
// into the next case.
class Lost_server : public Server_link, public ::testing::WithParamInterface<Break> {};

TEST_P(Lost_server, ShowsTheFailureKeepsTheBoardAndClosingStillDisconnects)
{
    if (GetParam().one_connection)
        join_here(0);
    else
        join();
    // A height to look for after the failure: the last board stays in the client when the server
    // is gone.
    source.cell(4, 2).height = -40;
    server.send_board(source);
    ASSERT_TRUE(eventually([&] { return window.repaint_posts() == 1; }));

    GetParam().act(server, source);
    ASSERT_TRUE(eventually([&] { return client.server_link_ended(); }));

    // The box is read as soon as the link counts as ended, so the client must have shown it before
    // it says so.
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    // A plain line of what happened, then the report.
    const std::string plain = GetParam().message == std::string("Data transmission sync lost")
                                  ? "The server sent what this window cannot read"
                                  : "The connection to the server was lost";
    // rfind from position 0 finds the text only at the very start, so this checks the title and
    // the plain line together.
    EXPECT_EQ(shown[0].rfind("Tidewar Client|" + plain, 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("\n\nProblem!\n\n"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(GetParam().message), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(std::string("Error detected in module ") + GetParam().module), std::string::npos)
        << shown[0];
    EXPECT_EQ(shown[0].back(), '\n');
    EXPECT_EQ(client.board.cell(4, 2).height, -40);
    EXPECT_TRUE(client.disconnect_due());

    client.stop_server_link();
    // Where the back connection broke, the command connection still works and carries the word.
    // With one connection the break is on the very connection the word would need, so nothing is
    // read.
    if (!GetParam().one_connection) {
        EXPECT_EQ(server.word(), protocol::disconnect_word);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, Lost_server,
    ::testing::Values(
        Break{"ClosedBetweenMessages", [](Scripted_server& s, const Board&) { s.back.close_connection(); },
              "Lost socket IO stream\nSocket error code: 0\nThe server ended the connection.\n",
              "client/back_reader.cpp"},
        Break{"OneConnectionClosedBetweenMessages",
              [](Scripted_server& s, const Board&) { s.command.close_connection(); },
              "Lost socket IO stream\nSocket error code: 0\nThe server ended the connection.\n",
              "client/back_reader.cpp", true},
        Break{"OneConnectionOutOfSync",
              [](Scripted_server& s, const Board&) {
                  // One record is announced and 64 bytes follow, enough for it, so the read
                  // succeeds and the failure comes from the content: the leading newline pushes
                  // the rest one byte along.
                  s.send(std::string(protocol::update_board_word) + "\n1\n");
                  const char shifted[64] = {'\n', 0x4E, 0x61, static_cast<char>(0xBC), 0};
                  s.command.write_binary(shifted, sizeof shifted);
              },
              "Data transmission sync lost", "", true},
        Break{"ClosedInsideAnUpdate",
              [](Scripted_server& s, const Board&) {
                  // Two records are announced, but 30 bytes come, less than one, before the close.
                  // The end falls inside a read, which gives another message than a close between
                  // messages.
                  s.send(std::string(protocol::update_board_word) + "\n2\n");
                  const char half_record[30] = {0x4E, 0x61, static_cast<char>(0xBC), 0};
                  s.back.write_binary(half_record, sizeof half_record);
                  s.back.close_connection();
              },
              "Socket binary read failed", ""},
        Break{"RecordOutOfSync",
              [](Scripted_server& s, const Board&) {
                  s.send(std::string(protocol::update_board_word) + "\n1\n");
                  const char shifted[64] = {'\n', 0x4E, 0x61, static_cast<char>(0xBC), 0};
                  s.back.write_binary(shifted, sizeof shifted);
              },
              "Data transmission sync lost", ""}),
    [](const ::testing::TestParamInfo<Break>& info) { return std::string(info.param.name); });

// The reader sleeps until the rest of a message is in: a message that
// comes in pieces, with pauses between, is still read whole, and a peer
// that stops inside one after a broken record is still caught.
TEST_F(Server_link, AMessageInPiecesIsReadWholeAndOneThatStopsBrokenIsStillReported)
{
    join();
    source.cell(7, 3).height = 61;
    const std::string board = source.encode_board();
    // Inside the head, inside a record, on a record's end.
    for (const std::size_t cut : {std::size_t{5}, std::size_t{40'000}, std::size_t{board.size() - 64}}) {
        SCOPED_TRACE(cut);
        // All three boards are alike, so the count of repaints, not the height, tells that this
        // one was read.
        const int before = window.repaint_posts();
        server.send_whole(board.substr(0, cut));
        // Gives the reader time to find the first piece alone; sent at once, both could arrive
        // together and the pause inside a message would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.send_whole(board.substr(cut));
        ASSERT_TRUE(eventually([&] { return window.repaint_posts() == before + 1; }));
        std::lock_guard guard(client.board.cells_lock);
        EXPECT_EQ(client.board.cell(7, 3).height, 61);
    }

    // Two records of three, the second out of step, and then nothing.
    send_one_change(5, 5, 30);
    const std::string update = source.encode_changes();
    const std::string record = update.substr(update.size() - protocol::record_size);
    server.send(std::string(protocol::update_board_word) + "\n3\n");
    server.send_whole(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // With the newline in front and the last byte left off, the second record has its full size
    // but is out of step. The third never comes: the reader has to report the second without
    // waiting for all three.
    server.send_whole("\n" + record.substr(0, protocol::record_size - 1));
    ASSERT_TRUE(eventually([&] { return client.server_link_ended(); }));
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Data transmission sync lost"), std::string::npos) << shown[0];
}

// A server that grants one connection: the answer, the boards and the
// shut-down all come on the command connection, and the orders go out on it
// as before.
TEST_F(Server_link, WithOneConnectionTheBoardsComeOnTheCommandConnection)
{
    join_here(4);
    EXPECT_EQ(client.board.own_side, 4);
    EXPECT_TRUE(client.on_one_connection());

    source.cell(4, 2).height = 30;
    // The answer and a whole board may arrive in one block.
    server.send_board(source);
    // Sent without waiting for the board to be read, so the update may follow it in the same block
    // and must not be lost.
    send_one_change(7, 3, 50);
    ASSERT_TRUE(eventually([&] { return window.repaint_posts() == 1 && drawn_cell(7, 3, 50); }));
    EXPECT_EQ(client.board.cell(4, 2).height, 30);
    EXPECT_EQ(drawn.cells()[0].own_side, 4);

    client.send_mouse(2, 30, 40);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, 30, 40));

    server.send(protocol::encode_shut_down());
    ASSERT_TRUE(eventually([&] { return client.server_link_ended(); }));
    EXPECT_FALSE(client.disconnect_due());
    EXPECT_EQ(client.listen_port.load(), 0);
    client.stop_server_link();
    EXPECT_TRUE(server.command_ends_silently());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, TheAnswerToConnectIsReadAsTheOldServerWroteItOrAsOurs)
{
    struct Case {
        const char* answer;
        bool one_connection;
        std::int32_t side;
    };
    const Case cases[] = {
        {"3\n", false, 3},
        {"\n\n  5 \n", false, 5},  // blank lines first: formatted input skips them
        {"2x\n", false, 2},         // the number ends at the first non-digit
        {"on-this-connection 1\n", true, 1},
        {"on-this-connection\t2\r\n", true, 2},
        {"compact-side 4\n", false, 4},
        {"compact-on-this-connection 0\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The answer is written by hand here, so a case needs a server and a client of its own,
        // started as far as the request to connect.
        Scripted_server answering;
        Recording_client_window answering_window;
        Client asking(answering.port());
        start_other(asking, answering, answering_window);
        asking.send_connect();
        EXPECT_EQ(answering.word(), protocol::one_connection_word);
        EXPECT_EQ(answering.word(), protocol::compact_boards_word);
        EXPECT_EQ(answering.word(), protocol::seat_wanted_word);
        EXPECT_EQ(answering.word(), protocol::connect_word);
        // The name is read and dropped; the port after it comes once the client listens. A grant
        // in the answer must therefore work even when the client has already opened its port.
        answering.word();
        std::int32_t back_port = 0;
        answering.command >> back_port;
        answering.command << c.answer;
        ASSERT_TRUE(eventually([&] { return asking.side_known(); }));
        EXPECT_EQ(asking.board.own_side, c.side);
        EXPECT_EQ(asking.on_one_connection(), c.one_connection);
        if (!c.one_connection) {
            // The old way: it still takes the back connection.
            answering.back.connect_to("127.0.0.1", back_port);
            answering.send(protocol::encode_shut_down());
            EXPECT_TRUE(eventually([&] { return asking.server_link_ended(); }));
        }
        asking.end_server_link();
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Server_link, InputBecomesCommandLinesWithTheLastPointerPosition)
{
    join();
    struct Step {
        std::function<void(Client&)> act;
        std::string line;
    };
    // Letters are folded to lower case: 'Z' gives 122, while '[' at 91, right after 'Z', is left
    // alone. Buttons are numbered 0 for left, 1 for shift and left, 2 for right. Positions wrap at
    // 65536: -1 becomes 65535, and 70000 - 65536 = 4464.
    const Step steps[] = {
        {[](Client& c) { c.send_key('x'); }, protocol::encode_key(120, 0, 0)},  // the pointer never moved
        {[](Client& c) { c.send_mouse(0, 130, 250); }, protocol::encode_mouse(protocol::button_left, 130, 250)},
        {[](Client& c) { c.send_key('A'); }, protocol::encode_key(protocol::key_attack, 130, 250)},  // where the press was
        {[](Client& c) { c.pointer_moved(40, 60); c.send_key('a'); }, protocol::encode_key(protocol::key_attack, 40, 60)},
        {[](Client& c) { c.send_key('1'); }, protocol::encode_key(49, 40, 60)},
        {[](Client& c) { c.send_key(13); }, protocol::encode_key(13, 40, 60)},
        {[](Client& c) { c.send_key('Z'); }, protocol::encode_key(122, 40, 60)},
        {[](Client& c) { c.send_key('['); }, protocol::encode_key(91, 40, 60)},
        {[](Client& c) { c.send_mouse(1, 5, 6); }, protocol::encode_mouse(protocol::button_shift_left, 5, 6)},
        {[](Client& c) { c.send_mouse(2, 0, 0); }, protocol::encode_mouse(protocol::button_right, 0, 0)},
        // Positions travel as 16-bit pointer messages carry them.
        {[](Client& c) { c.pointer_moved(-1, 70000); c.send_key('q'); }, protocol::encode_key(113, 65535, 4464)},
    };
    // The steps share one client and must run in this order, since a key line carries the position
    // left by the steps before.
    for (const Step& step : steps) {
        step.act(client);
        EXPECT_EQ(server.command_line(), step.line);
    }
}

TEST_F(Server_link, StoppingTheClientWhileItWaitsOrReadsEndsTheLinkWithoutABox)
{
    client.start_server_link();
    server.accept_client();
    ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
    // The window has not sent connect yet, so no server can have connected back when the link is
    // told to end.
    client.end_server_link();  // waiting for the back connection
    EXPECT_TRUE(client.server_link_ended());

    // Declared outside the block so that they outlive the client, whose destructor has to end the
    // link while both are still there.
    Scripted_server second;
    Recording_client_window second_window;
    {
        Client reading(second.port());
        start_other(reading, second, second_window);
        reading.send_connect();
        second.answer_connect(0);
        second.send("hello\n");
    }  // destroyed while it reads the back connection
    EXPECT_TRUE(boxes.shown().empty());
}

#ifndef _WIN32
// The system's tables of listeners are Linux's; the Windows tests ask
// elsewhere.
TEST(Server_link_listening, TheClientListensOnlyWhenTheServerDoesNotGrantOneConnection)
{
    // The list of listening ports covers the whole network the process sees, so the test needs one
    // of its own where no other program listens.
    if (rerun_in_private_network())
        return;
    for (const bool grants : {true, false}) {
        SCOPED_TRACE(grants ? "granted" : "not granted");
        Box_recorder boxes;
        Scripted_server server;
        Recording_client_window window;
        Client client(server.port());
        client.server_host = "127.0.0.1";
        client.window = &window;
        client.start_server_link();
        server.accept_client();
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        if (grants) {
            EXPECT_EQ(server.answer_connect_here(1), computer_name());
            ASSERT_TRUE(eventually([&] { return client.side_known(); }));
            // Past the time after which the client would listen after all.
            std::this_thread::sleep_for(protocol::ask_limit + std::chrono::milliseconds(500));
            // Without a grant the client would have opened a second port by now.
            EXPECT_EQ(listening_ports(), std::vector<std::int32_t>{server.port()});
            EXPECT_EQ(client.listen_port.load(), 0);
        } else {
            // A server that reads words waits for the port, and gets it.
            ASSERT_TRUE(eventually([&] { return client.listen_port.load() != 0; }));
            const std::int32_t port = client.listen_port.load();
            // Compared as a sorted list: min and max put the client's and the server's port in
            // rising order, whichever the system made larger.
            EXPECT_EQ(listening_ports(), (std::vector<std::int32_t>{std::min(port, server.port()),
                                                                    std::max(port, server.port())}));
            // The port announced in connect must be the one found open above, or the server would
            // connect back to nothing.
            EXPECT_EQ(server.answer_connect(1), port);
            ASSERT_TRUE(eventually([&] { return client.side_known(); }));
        }
        client.end_server_link();
        EXPECT_TRUE(boxes.shown().empty());
    }
}
#endif

TEST(Server_link_start, NoServerThrowsTheConnectionErrorAndStartsNoLink)
{
    Refusing_port nobody;
    Client client(nobody.port());
    client.server_host = "127.0.0.1";
    try {
        client.start_server_link();
        // Reached only if nothing was thrown; without it the test would pass on a client that
        // connected.
        FAIL() << "connected to nobody";
    } catch (const Sock_exception& error) {
        EXPECT_EQ(error.message, "Unable to make connection to remote system");
        // The socket's own detail stays; the server tried follows on its own line.
        const std::string tried = "\nServer: 127.0.0.1, port " + std::to_string(nobody.port());
        // The number after these words is the system's own and differs between platforms, so only
        // the start and the end of the detail are compared.
        EXPECT_EQ(error.detail.rfind("Socket error code: ", 0), 0u) << error.detail;
        EXPECT_TRUE(error.detail.ends_with(tried)) << error.detail;
    }
    // A link that never started does not count as ended, and with no server reached there is none
    // to say disconnect to.
    EXPECT_FALSE(client.server_link_ended());
    EXPECT_EQ(client.listen_port.load(), 0);
    EXPECT_FALSE(client.disconnect_due());
}

TEST(Server_link_start, AHostThatDoesNotResolveThrowsCannotFindRemoteHost)
{
    // In a private network the lookup cannot reach outside name servers that might answer for an
    // unknown name.
    if (rerun_in_private_network())
        return;
    // Built without a port, so it falls back to 3333, the number the message below must name.
    Client client;
    client.server_host = "no such host";  // several words, used whole
    try {
        client.start_server_link();
        FAIL() << "found a host of that name";
    } catch (const Sock_exception& error) {
        EXPECT_EQ(error.message, "Cannot find remote host");
        EXPECT_TRUE(error.detail.ends_with("\nServer: no such host, port 3333")) << error.detail;
    }
}

}  // namespace
