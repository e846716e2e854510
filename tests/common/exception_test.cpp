/*
 * Checks how a failure becomes text and then a message box: the report an exception builds, the
 * box text with its plain line, and the guard that stops exceptions at the outermost call. The box
 * handler is shared by the whole program, so a Box_recorder replaces it during a test and collects
 * caption and text for comparison. Boxes may come from several threads at once, and the tests join
 * those threads before they read the record. The last tests turn floating-point faults on a thread
 * into the same guarded failures.
 */
#include "common/error_box.h"
#include "common/exception.h"
#include "common/fp_traps.h"
#include "common/outermost.h"
#include "common/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;

namespace {

// Collects the boxes shown while it lives, and restores the default after.
class Box_recorder {
public:
    Box_recorder()
    {
        // The handler keeps a pointer to this recorder and runs on whichever thread shows a box,
        // so it takes the lock before it adds to the list.
        install_error_box("Tidewar Server", [this](const std::string& caption, const std::string& text) {
            std::lock_guard guard(lock);
            boxes.push_back(caption + "|" + text);
        });
    }
    // Takes the handler away before the members go; a box shown later would otherwise reach a
    // destroyed list and lock.
    ~Box_recorder() { install_error_box("Tidewar Server", nullptr); }
    // Returns a copy made under the lock, so a test can compare it while other threads still add
    // boxes.
    std::vector<std::string> shown()
    {
        std::lock_guard guard(lock);
        return boxes;
    }

private:
    std::mutex lock;
    std::vector<std::string> boxes;
};

}  // namespace

TEST(Exception, ReportWithoutLocationEndsAfterMessage)
{
    EXPECT_EQ(Exception("x").report(), "Problem!\n\nx\n");
}

TEST(Exception, ReportWithLocationNamesModuleAndLine)
{
    Exception e("x");
    e.module = "m";
    e.line = 12;
    EXPECT_EQ(e.report(), "Problem!\n\nx\n\nError detected in module m at line number 12\n");
    const Exception copy = e;
    EXPECT_EQ(copy.report(), e.report());
}

TEST(Exception, TheBoxPutsAPlainLineAboveTheReportWhichStaysAsItIs)
{
    Exception e("x");
    e.plain = "Port 3333 is taken: is another server running? Try --port 3334";
    EXPECT_EQ(box_text(e), e.plain + "\n\n" + e.report());
    EXPECT_EQ(e.report(), "Problem!\n\nx\n");
    // Without one, a line for the failure's kind.
    for (const std::string& text : {box_text(Exception("x")), box_text(Sock_exception("x")), box_text(Win_exception("x"))}) {
        const auto end = text.find("\n\nProblem!\n\nx\n");
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_GT(end, 20u) << text;
        EXPECT_EQ(text.substr(0, end).find('\n'), std::string::npos) << text;
    }
}

TEST(Exception, SockExceptionCarriesErrnoOfConstruction)
{
    // The constructor picks up errno, so the test sets it just before each object is built.
    errno = 0;
    EXPECT_EQ(Sock_exception("x").report(), "Problem!\n\nx\nSocket error code: 0\n");
    errno = ECONNREFUSED;
    const Sock_exception refused("y");
    EXPECT_EQ(refused.detail, "Socket error code: " + std::to_string(ECONNREFUSED));
}

TEST(Exception, WinExceptionDetailIsSystemTextWithLineBreak)
{
    // A number every platform has a text for (ENOENT, ERROR_FILE_NOT_FOUND).
    set_last_system_error(2);
    const Win_exception e("Could not obtain control handle");
    ASSERT_FALSE(e.detail.empty());
    // The system text brings its own line break and the report adds another, so this report ends
    // in two.
    EXPECT_EQ(e.detail.back(), '\n');
    EXPECT_EQ(e.report(), "Problem!\n\nCould not obtain control handle\n" + e.detail + "\n");
}

TEST(Exception, ThrowMacroRecordsSourceFileAndLine)
{
    try {
        // The check in the handler expects __LINE__ - 3, so this throw has to stay exactly three
        // lines above it. A line inserted between the two breaks the test.
        HEXMARCH_THROW(Sock_exception, "Unable to bind socket");
    } catch (const Exception& e) {
        EXPECT_EQ(e.module, "tests/common/exception_test.cpp");
        EXPECT_EQ(e.line, __LINE__ - 3);
        EXPECT_EQ(e.message, "Unable to bind socket");
        return;
    }
    FAIL() << "nothing thrown";
}

TEST(ErrorBox, ShowsPercentSignsVerbatimWithProgramCaption)
{
    Box_recorder boxes;
    error_box("100% lost %s %d");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0], "Tidewar Server|100% lost %s %d");
}

TEST(ErrorBox, ManyThreadsAtOnceEachGetTheirOwnBox)
{
    Box_recorder boxes;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] { error_box("box " + std::to_string(i)); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(boxes.shown().size(), 8u);
}

TEST(Outermost, FixedTextsByPlace)
{
    const std::pair<Place, const char*> table[] = {
        {Place::client_main, "Exception thrown from WinMain"},
        {Place::process_message, "Exception thrown from Process Message"},
        {Place::server_handler, "Exception thrown from server handler"},
        {Place::server_main, "Exception thrown from WinMain"},
        {Place::game_handler, "Exception thrown from Game Handler"},
        {Place::client_handler, "Exception thrown from Client Handler"},
        {Place::update_handler, "Exception thrown from update handler"},
    };
    for (const auto& [place, text] : table)
        EXPECT_STREQ(fixed_text(place), text);
}

TEST(Outermost, ExceptionShowsReportOtherShowsFixedText)
{
    Box_recorder boxes;
    // A body that ends normally gives true and shows no box, so the three runs leave two boxes.
    EXPECT_TRUE(run_guarded(Place::game_handler, [] {}));
    EXPECT_FALSE(run_guarded(Place::game_handler, [] { throw Exception("Could not position base"); }));
    EXPECT_FALSE(run_guarded(Place::game_handler, [] { throw 42; }));
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    // A plain line for its kind, above the report.
    EXPECT_EQ(shown[0], "Tidewar Server|Hexmarch cannot go on with this; if it happens again, report the lines "
                        "below.\n\nProblem!\n\nCould not position base\n");
    EXPECT_EQ(shown[1], "Tidewar Server|Exception thrown from Game Handler");
}

namespace {
// Volatile makes the program load these values at run time, so the faulting arithmetic really
// executes instead of being folded into a constant.
volatile double zero = 0.0;
volatile double huge = 1e308;
}  // namespace

TEST(FpTraps, TrappedFaultOnAThreadEndsItsBodyAndTheProcessGoesOn)
{
    struct Case {
        const char* name;
        double (*fault)();
    };
    // The product would be 1e616, past the double limit of about 1.8e308. The double division
    // would give 1e-616, below the smallest subnormal of about 4.9e-324.
    const Case cases[] = {
        {"division by zero", [] { return 1.0 / zero; }},
        {"overflow", [] { return huge * huge; }},
        {"underflow", [] { return (1.0 / huge) / huge; }},
    };
    for (const auto& c : cases) {
        Box_recorder boxes;
        bool reached_end = false;
        // Traps are switched on inside a thread of their own: a new std::thread starts with its
        // creator's floating-point environment, so enabling them on the test's thread would reach
        // threads started later.
        std::thread thread([&] {
            enable_fp_traps();
            run_guarded(Place::update_handler, [&] {
                volatile double result = c.fault();
                (void)result;
                reached_end = true;
            });
        });
        thread.join();
        EXPECT_FALSE(reached_end) << c.name;
        const auto shown = boxes.shown();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0], "Tidewar Server|Exception thrown from update handler") << c.name;
    }
}

TEST(FpTraps, ThreadWithoutTrapsGetsInfinitySilently)
{
    Box_recorder boxes;
    double result = 0;
    std::thread thread([&] { result = 1.0 / zero; });
    thread.join();
    EXPECT_TRUE(std::isinf(result));
    EXPECT_TRUE(boxes.shown().empty());
}
