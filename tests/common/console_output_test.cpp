// The console's queued output: order, the bound, the count of what was
// dropped, and a writer that never returns.

#include "common/console_output.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace hexmarch {
namespace {

using namespace std::chrono_literals;

// A writer that keeps what it is given and, while shut, blocks as a full
// pipe does. Shared with the writer thread, which may outlive the test's
// output object.
struct Gate : std::enable_shared_from_this<Gate> {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    bool failing = false;
    int blocked = 0;  // writes waiting at the gate
    std::string written;

    Console_output::Writer writer()
    {
        return [self = shared_from_this()](std::string_view bytes) { return self->take(bytes); };
    }
    bool take(std::string_view bytes)
    {
        std::unique_lock guard(lock);
        ++blocked;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
        --blocked;
        if (failing)
            return false;
        written += bytes;
        changed.notify_all();
        return true;
    }
    void set_open(bool now)
    {
        std::lock_guard guard(lock);
        open = now;
        changed.notify_all();
    }
    // Waits until a write is held at the gate.
    bool wait_blocked()
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 10s, [&] { return blocked > 0; });
    }
    bool wait_written(const std::string& tail)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 10s, [&] { return written.ends_with(tail); });
    }
    std::string text()
    {
        std::lock_guard guard(lock);
        return written;
    }
};

TEST(Console_output, TextsComeOutWholeAndInOrderWithTheirLineFeeds)
{
    const auto gate = std::make_shared<Gate>();
    {
        Console_output output(gate->writer(), 1024);
        output.write("players 1");
        output.write("status Running\n");
        output.stream() << "players " << 2 << '\n' << "out 3\nlast without its line feed";
    }
    EXPECT_EQ(gate->text(), "players 1\nstatus Running\nplayers 2\nout 3\nlast without its line feed\n");
}

TEST(Console_output, WhileNobodyReadsTextsAreDroppedAndOneLineCountsThemOnceItFlows)
{
    const auto gate = std::make_shared<Gate>();
    Console_output output(gate->writer(), 40);
    gate->set_open(false);
    output.write("first");
    ASSERT_TRUE(gate->wait_blocked());
    // "first" is under way; four 10-byte lines fill the 40 bytes behind it.
    for (int line = 0; line < 10; ++line)
        output.write("line " + std::to_string(line) + "...");
    EXPECT_EQ(output.dropped(), 6);
    gate->set_open(true);
    const std::string expected = "first\nline 0...\nline 1...\nline 2...\nline 3...\n" + left_out_output_line(6);
    ASSERT_TRUE(gate->wait_written(left_out_output_line(6)));
    EXPECT_EQ(gate->text(), expected);

    // Once it flows, texts pass again, and the count starts afresh.
    output.write("after");
    output.close();
    EXPECT_EQ(gate->text(), expected + "after\n");
    EXPECT_EQ(output.dropped(), 6);
    EXPECT_EQ(left_out_output_line(1), "1 line of output were left out: nobody read them in time\n");
}

TEST(Console_output, ANewTextAfterTheGapComesBehindTheCount)
{
    const auto gate = std::make_shared<Gate>();
    Console_output output(gate->writer(), 12);
    gate->set_open(false);
    output.write("held");
    ASSERT_TRUE(gate->wait_blocked());
    output.write("queued 1");
    output.write("dropped");
    output.write("dropped");
    gate->set_open(true);
    ASSERT_TRUE(gate->wait_written(left_out_output_line(2)));
    output.write("next");
    output.close();
    EXPECT_EQ(gate->text(), "held\nqueued 1\n" + left_out_output_line(2) + "next\n");
}

TEST(Console_output, CloseGivesUpOnAWriterThatNeverReturnsAndOnAFailedOutput)
{
    const auto stuck = std::make_shared<Gate>();
    {
        Console_output output(stuck->writer(), 1024);
        stuck->set_open(false);
        output.write("never read");
        ASSERT_TRUE(stuck->wait_blocked());
        output.close(50ms);
        output.write("after the close");
    }
    // The writer, let go, ends on its own once its write returns.
    stuck->set_open(true);
    ASSERT_TRUE(stuck->wait_written("never read\n"));

    const auto failing = std::make_shared<Gate>();
    failing->failing = true;
    Console_output output(failing->writer(), 1024);
    output.write("lost");
    output.close(10s);
    output.write("not tried");
    EXPECT_EQ(failing->text(), "");
    EXPECT_EQ(output.dropped(), 0);
}

}  // namespace
}  // namespace hexmarch
