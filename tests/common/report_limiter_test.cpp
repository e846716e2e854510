// Reports that peers cause, limited to one per text and second, with the
// count of those left out.

#include "common/report_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hexmarch {
namespace {

using namespace std::chrono_literals;

struct Limited {
    // Starts at the clock's zero and moves only when a test adds to it, so the outcomes do not
    // depend on real time.
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> passed;
    // Declared last and so destroyed first: a limiter can still report counts from its destructor,
    // and passed must be alive then.
    Report_limiter limiter{[this](const std::string& text) { passed.push_back(text); }, [this] { return now; }};
};

TEST(Report_limiter, SameTextOnceASecondThenHowManyWereLeftOut)
{
    Limited l;
    for (int i = 0; i < 20000; ++i) {
        l.limiter.report("Unable to read\n");
        l.now += 10us;  // 20,000 in 0.2 s
    }
    EXPECT_EQ(l.passed, std::vector<std::string>{"Unable to read\n"});
    // The count of 19,999 is the 20,000 reports less the first, which passed. It comes out before
    // the new report.
    l.now += 1s;
    l.limiter.report("Unable to read\n");
    EXPECT_EQ(l.passed, (std::vector<std::string>{"Unable to read\n",
                                                  "19999 more like this were left out: Unable to read\n",
                                                  "Unable to read\n"}));
}

TEST(Report_limiter, DifferentTextsPassEachOnTheirOwn)
{
    Limited l;
    l.limiter.report("a");
    l.limiter.report("b");
    l.limiter.report("a");
    l.now += 999ms;
    l.limiter.report("a");
    EXPECT_EQ(l.passed, (std::vector<std::string>{"a", "b"}));
}

TEST(Report_limiter, ACrowdFailingOneWayIsLimitedByTheKind)
{
    Limited l;
    // The first argument is the kind that is limited, the second the text that is passed on. Of
    // 100 ports the first gets through, so 99 are counted; the single write failure leaves no
    // count line.
    for (int port = 1000; port < 1100; ++port)
        l.limiter.report("Unable to read", "peer 192.0.2.7:" + std::to_string(port) + ": Unable to read");
    l.limiter.report("Unable to write", "peer 192.0.2.8:1: Unable to write");
    l.now += 1s;
    l.limiter.flush();
    EXPECT_EQ(l.passed, (std::vector<std::string>{"peer 192.0.2.7:1000: Unable to read",
                                                  "peer 192.0.2.8:1: Unable to write",
                                                  "99 more like this were left out: Unable to read\n"}));
}

TEST(Report_limiter, CountLineComesFromTheClockOrTheEndWithoutANewReport)
{
    std::vector<std::string> at_end;
    {
        Limited l;
        l.limiter.report("x\nsecond line");
        l.limiter.report("x\nsecond line");
        l.limiter.flush();  // too early
        EXPECT_EQ(l.passed.size(), 1u);
        l.now += 1s;
        l.limiter.flush();
        EXPECT_EQ(l.passed.back(), "1 more like this was left out: x\n");
        l.limiter.flush();
        EXPECT_EQ(l.passed.size(), 2u) << "said once";

        // The destructor of this limiter reports the two texts held back, so at_end has to live
        // outside the block. The limiter is declared after l, whose clock it reads, and therefore
        // goes first.
        Report_limiter ending([&](const std::string& text) { at_end.push_back(text); }, [&l] { return l.now; });
        ending.report("y");
        ending.report("y");
        ending.report("y");
    }
    EXPECT_EQ(at_end, (std::vector<std::string>{"y", "2 more like this were left out: y\n"}));
}

TEST(Report_limiter, ManyDifferentTextsShareOneEntryOnceTheTableIsFull)
{
    Limited l;
    for (std::size_t i = 0; i < 10 * Report_limiter::most_texts; ++i)
        l.limiter.report("text " + std::to_string(i));
    // The table's own texts and one of the rest.
    EXPECT_EQ(l.passed.size(), Report_limiter::most_texts + 1);
    l.now += 1s;
    l.limiter.flush();
    // If the table held 100 texts, 1000 reports would come in: 100 get entries, the next passes as
    // the first of the shared entry, and 899 are left out, which is 9 * 100 - 1.
    EXPECT_EQ(l.passed.back(), left_out_line(9 * Report_limiter::most_texts - 1, "(other reports)"));
}

}  // namespace
}  // namespace hexmarch
