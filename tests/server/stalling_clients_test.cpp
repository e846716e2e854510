// Clients that try to stall the server: one that reads its back connection
// just fast enough to keep every single write going, one that announces a
// port where the connection back is never answered. Real loopback, real
// update loop.

#include "tests/server/board_probe.h"
#include "tests/server/server_fixture.h"
#include "tests/support/raw_peer.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace hexmarch::testing {
namespace {

using Clock = std::chrono::steady_clock;

long long milliseconds_since(Clock::time_point then)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

// Marks every cell changed every 50 ms, so that each tick's update is the
// whole board's records, and keeps the longest wait for the game lock.
class Churn {
public:
    explicit Churn(Server& server)
        : thread([this, &server] {
              while (!stopping) {
                  const auto asked = Clock::now();
                  server.inspect([](Board& board, const auto&) {
                      for (int column = 0; column < columns; ++column)
                          for (int row = 0; row < rows; ++row)
                              board.cell(column, row).changed = true;
                      return 0;
                  });
                  longest_wait_ms = std::max(longest_wait_ms.load(), milliseconds_since(asked));
                  std::this_thread::sleep_for(50ms);
              }
          })
    {
    }
    ~Churn() { stop(); }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

    // Ends the churn; the longest wait for the lock it saw.
    long long stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        return longest_wait_ms;
    }

private:
    std::atomic<bool> stopping{false};
    std::atomic<long long> longest_wait_ms{0};
    std::thread thread;
};

TEST(Slow_reader, IsDroppedWhileNoTickHoldsTheGameUpAndTheOthersGetEveryUpdate)
{
#ifdef _WIN32
    // Under Wine a command waited just past the bound (4.1 s seen): Wine
    // queues a non-blocking send in its own server, so the stall is seen
    // later than the system's buffers would show it. Linux runs this.
    GTEST_SKIP() << "the send queue of Wine hides the stall";
#endif
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0, .run_update_loop = true, .write_timeout_ms = 500});
    server.open(view);
    Scripted_client reading(server.port());
    ASSERT_EQ(reading.join(), 0);
    ASSERT_TRUE(counts(server, 1));
    ASSERT_TRUE(server.start_game({}));
    ASSERT_EQ(reading.next_word(), protocol::new_board_word);

    Churn churn(server);

    // The slow client empties its small window every 300 ms: each single
    // send goes on well within the limit, the whole update takes seconds.
    const auto joined = Clock::now();
    Scripted_client slow(server.port());
    ASSERT_EQ(slow.join_reading_slowly(8192, 300ms), 1);
    // On loopback the system grows a send buffer to megabytes, dozens of
    // updates; a small one on the server's end makes the stall come at once.
    ASSERT_TRUE(counts(server, 2));
    server.inspect([](Board&, const auto& table) {
        const int size = 4096;
        if (table[1].back_connection)
            table[1].back_connection->connection().set_send_buffer(size);
        return 0;
    });

    // Until the slow client is dropped, a player's command is applied
    // promptly: no tick holds the game lock for more than about the limit.
    const Probe_cell own{12, 12};
    auto slow_let_go = [&] { return slow.command_readable(0ms); };
    long long slowest_command_ms = 0;
    while (!slow_let_go() && Clock::now() - joined < 30s) {
        const auto sent = Clock::now();
        const Point centre = give_base(server, 0, own);
        reading.send(scuttle(centre));
        ASSERT_TRUE(eventually([&] { return base_size_at(server, own) == 90; }, 60s));
        slowest_command_ms = std::max(slowest_command_ms, milliseconds_since(sent));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(slowest_command_ms, 4000);

    // Dropped within seconds, not the minutes its trickle would allow.
    EXPECT_TRUE(slow.command_closed_by_server(30s));
    EXPECT_TRUE(eventually([&] { return server.inspect([](Board&, const auto& table) { return !table[1].in_use; }); }));
    EXPECT_LT(Clock::now() - joined, 15s);
    EXPECT_TRUE(view.shows(1));

    // The other client got its updates throughout, and goes on getting them.
    int meanwhile = 0;
    while (const auto message = reading.next_message(0ms)) {
        ASSERT_EQ(message->word, protocol::update_board_word);
        ++meanwhile;
    }
    EXPECT_GT(meanwhile, 0);
    for (int update = 0; update < 5; ++update) {
        const auto message = reading.next_message(4s);
        ASSERT_TRUE(message) << update;
        ASSERT_EQ(message->word, protocol::update_board_word) << update;
    }
    EXPECT_LT(churn.stop(), 4000);
    server.close();
    EXPECT_TRUE(boxes.all().empty());
}

TEST(Unanswered_back_connection, FailsWithinTheLimitFreesTheSlotAndLetsTheServerClose)
{
    Unanswering_port unanswering;
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0, .run_update_loop = false, .write_timeout_ms = 500});
    server.open(view);

    // The handler gives up, says why and lets the slot go.
    {
        Scripted_client client(server.port());
        client.send(protocol::encode_connect("tester", unanswering.port()));
        EXPECT_EQ(client.read_reply(), "0\n");
        EXPECT_TRUE(boxes.saw("Unable to make connection to remote system", 20s));
        EXPECT_TRUE(client.command_closed_by_server());
        EXPECT_TRUE(
            eventually([&] { return server.inspect([](Board&, const auto& table) { return !table[0].in_use; }); }));
        EXPECT_EQ(server.player_count(), 0);
    }
    Scripted_client next(server.port());
    EXPECT_EQ(next.join(), 0);

    // A close while a handler is still connecting back waits for the limit
    // at most, not for the system's retries.
    Scripted_client stuck(server.port());
    stuck.send(protocol::encode_connect("tester", unanswering.port()));
    EXPECT_EQ(stuck.read_reply(), "1\n");
    const auto closing = Clock::now();
    server.close();
    EXPECT_LT(Clock::now() - closing, 5s);
}

}  // namespace
}  // namespace hexmarch::testing
