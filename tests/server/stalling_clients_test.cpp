// Clients that try to stall the server: one that never reads its back
// connection, one that reads it too slowly, one that joins again each time
// it is dropped, each beside two honest clients; and one that announces a
// port where the connection back is never answered. Real loopback, real
// update loop.

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "tests/support/raw_peer.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
                  // Every cell's height moves by its last bit toward level: a
                  // field every client stores, so every cell goes out again.
                  server.inspect([](Board& board, const auto&) {
                      for (int column = 0; column < columns; ++column)
                          for (int row = 0; row < rows; ++row) {
                              Cell& cell = board.cell(column, row);
                              cell.height = std::nextafter(cell.height, 0.0);
                              cell.changed = true;
                          }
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

// How a client can fall behind.
enum class Misbehaviour { never_reads, reads_slowly, rejoins_whenever_dropped };

struct Bad_client_case {
    const char* name;
    Misbehaviour misbehaviour;
};

// A client in the third slot that falls behind as its case says.
std::unique_ptr<Scripted_client> bad_client(Server& server, Misbehaviour misbehaviour)
{
    auto client = std::make_unique<Scripted_client>(server.port());
    // A few KiB every 300 ms: each write moves on, the backlog grows.
    const int slot = misbehaviour == Misbehaviour::reads_slowly ? client->join_reading_slowly(8192, 300ms)
                                                                : client->join_without_reading();
    EXPECT_EQ(slot, 2);
    return client;
}

bool queue_holds_bytes(Server& server, int slot)
{
    return server.inspect([slot](Board&, const auto& table) {
        return table[slot].back_connection && table[slot].back_connection->queued_bytes() > 0;
    });
}

// An honest client and every message it has read so far.
struct Honest {
    Scripted_client& client;
    std::vector<Back_message> seen;

    void take_arrived()
    {
        while (auto message = client.next_message(0ms))
            seen.push_back(std::move(*message));
    }
    // When the first message with the word at or after since came.
    std::optional<Clock::time_point> arrival(std::string_view word, Clock::time_point since)
    {
        std::optional<Clock::time_point> found;
        eventually([&] {
            take_arrived();
            for (const Back_message& message : seen)
                if (message.word == word && message.arrival >= since) {
                    found = message.arrival;
                    return true;
                }
            return false;
        }, 2s);
        return found;
    }
};

// The gaps between the updates that came, in milliseconds, sorted.
std::vector<long long> update_gaps(Honest& honest)
{
    honest.take_arrived();
    std::vector<Clock::time_point> arrivals;
    for (const Back_message& message : honest.seen)
        if (message.word == protocol::update_board_word)
            arrivals.push_back(message.arrival);
    std::vector<long long> gaps;
    for (std::size_t index = 1; index < arrivals.size(); ++index)
        gaps.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[index] - arrivals[index - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

class Bad_client : public ::testing::TestWithParam<Bad_client_case> {};

// Every tick's update is a whole board (the churn), so a client that does
// not keep up falls behind by a board every 0.4 s.
TEST_P(Bad_client, IsDroppedWithinTheBoundWhileTheHonestOnesKeepTheirPaceAndGetAStartAtOnce)
{
    constexpr int write_limit_ms = 1000;
    // Behind by more than two boards, or a message unwritten for the write
    // limit: a few ticks either way.
    constexpr auto drop_bound = std::chrono::milliseconds(write_limit_ms) + 4 * std::chrono::milliseconds(tick_period_ms);
    // Anything that waited for the bad client waits for the write limit;
    // half of it leaves room for a loaded machine's scheduling and still
    // tells the two apart.
    constexpr long long held_up_ms = write_limit_ms / 2;
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0, .run_update_loop = true, .write_timeout_ms = write_limit_ms});
    server.open(view);
    Scripted_client first(server.port());
    Scripted_client second(server.port());
    ASSERT_EQ(first.join(), 0);
    ASSERT_EQ(second.join(), 1);
    ASSERT_TRUE(counts(server, 2));
    ASSERT_TRUE(server.start_game(fog_off()));
    ASSERT_EQ(first.next_word(), protocol::new_board_word);
    ASSERT_EQ(second.next_word(), protocol::new_board_word);
    Churn churn(server);
    Honest honest[] = {{first, {}}, {second, {}}};

    const Misbehaviour misbehaviour = GetParam().misbehaviour;
    const int rounds = misbehaviour == Misbehaviour::rejoins_whenever_dropped ? 4 : 1;
    bool started_again = false;
    for (int round = 0; round < rounds; ++round) {
        auto bad = bad_client(server, misbehaviour);
        ASSERT_TRUE(bad);
        const auto joined = Clock::now();
        // The drop is watched for from a thread of its own, so that the
        // time it is seen at is not held back by the Start below.
        std::atomic<bool> closed{false};
        Clock::time_point closed_at{};
        std::jthread watcher([&] {
            if (bad->command_closed_by_server(drop_bound + 2s)) {
                closed_at = Clock::now();
                closed = true;
            }
        });
        // Once it has fallen behind, a Start goes out to the others at once.
        if (!started_again && eventually([&] { return queue_holds_bytes(server, 2); }, drop_bound)) {
            started_again = true;
            const auto pressed = Clock::now();
            ASSERT_TRUE(server.start_game(fog_off()));
            EXPECT_LT(milliseconds_since(pressed), held_up_ms);
            for (Honest& client : honest) {
                const auto board = client.arrival(protocol::new_board_word, pressed);
                ASSERT_TRUE(board);
                EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*board - pressed).count(), held_up_ms);
            }
        }
        watcher.join();
        ASSERT_TRUE(closed) << "round " << round;
        EXPECT_LT(closed_at - joined, drop_bound + 500ms) << "round " << round;
        ASSERT_TRUE(eventually([&] { return server.inspect([](Board&, const auto& table) { return !table[2].in_use; }); }));
    }
    EXPECT_TRUE(started_again);
    EXPECT_TRUE(view.shows(2));

    // The honest ones kept the clock's pace throughout: no update waited
    // for the bad client. The median is the pace; each tick is timed from
    // the one before, so a loaded machine's late wake-ups stretch it by a
    // few tens of ms (its exact timing is the fake clock's tests'). A reader
    // thread held up moves single arrivals, never by the write limit.
    for (Honest& client : honest) {
        ASSERT_TRUE(eventually([&] { return update_gaps(client).size() >= 8; }));
        const std::vector<long long> gaps = update_gaps(client);
        std::string shown;
        for (const long long gap : gaps)
            shown += " " + std::to_string(gap);
        const long long median = gaps[gaps.size() / 2];
        EXPECT_NEAR(median, tick_period_ms, tick_period_ms / 8) << shown;
        EXPECT_GT(gaps.front(), tick_period_ms - held_up_ms / 2) << "updates came in a burst:" << shown;
        EXPECT_LT(gaps.back(), tick_period_ms + held_up_ms / 2) << "an update waited:" << shown;
    }
    // Nobody waited for the game lock while clients fell behind.
    EXPECT_LT(churn.stop(), held_up_ms);
    server.close();
    EXPECT_TRUE(boxes.all().empty());
}

INSTANTIATE_TEST_SUITE_P(Next_to_two_honest_clients, Bad_client,
                         ::testing::Values(Bad_client_case{"NeverReads", Misbehaviour::never_reads},
                                           Bad_client_case{"ReadsSlowly", Misbehaviour::reads_slowly},
                                           Bad_client_case{"RejoinsWheneverDropped",
                                                           Misbehaviour::rejoins_whenever_dropped}),
                         [](const auto& info) { return std::string(info.param.name); });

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
