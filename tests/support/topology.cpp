/*
 * Runs a test a second time inside a network namespace and turns the inner run's exit status and
 * output into a skip, a failure or silence in the outer one. HEXMARCH_TOPOLOGY set to "1" marks
 * the inner run, where rerun_on_host returns false at once so that the test's body goes on. From
 * there, on_host puts a command on another host by prefixing it with ip netns exec, while
 * enter_host switches the calling thread itself.
 */
#include "tests/support/topology.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace hexmarch::testing {
namespace {

// The inner command's exit status that rerun_on_host reports as a skip instead of a failure.
constexpr int skipped = 77;

}  // namespace

bool on_test_network()
{
    const char* flag = std::getenv("HEXMARCH_TOPOLOGY");
    return flag != nullptr && std::string(flag) == "1";
}

std::vector<std::string> on_host(const std::string& host, std::vector<std::string> argv)
{
    std::vector<std::string> full{system_program("ip"), "netns", "exec", host};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::string net_address(const char* name)
{
    const char* value = std::getenv((std::string("HEXMARCH_NET_") + name).c_str());
    return value != nullptr ? value : "";
}

void enter_host(const std::string& host)
{
    // ip netns keeps each host's network namespace under this name.
    const std::string path = "/run/netns/" + host;
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        throw std::runtime_error("no host " + host + ": " + std::strerror(errno));
    const int entered = ::setns(handle, CLONE_NEWNET);
    // Kept before close, which may overwrite errno, so that the message below gives the reason
    // setns failed.
    const int error = errno;
    ::close(handle);
    if (entered != 0)
        throw std::runtime_error("cannot enter host " + host + ": " + std::strerror(error));
}

bool rerun_on_host(const char* host)
{
    if (on_test_network())
        return false;

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    Child_process inner({std::string(HEXMARCH_SOURCE_DIR) + "/tests/net/topology.sh", "--limit", "100", "--",
                         system_program("ip"), "netns", "exec", host, this_program(), filter, "--gtest_color=no"});
    inner.close_input();
    std::string output;
    while (auto line = inner.read_line(std::chrono::seconds(110)))
        output += *line + "\n";
    const auto status = inner.wait(std::chrono::seconds(10));
    if (status && *status == skipped) {
        // GTEST_SKIP returns from the function it stands in, without a value; the lambda takes
        // that return, so this function can still return true.
        [&] { GTEST_SKIP() << inner.error_output(); }();
    } else if (!status) {
        ADD_FAILURE() << "the test did not end on its test network\n" << output << inner.error_output();
    } else if (*status != 0) {
        ADD_FAILURE() << "on host " << host << " of its test network the test failed (status " << *status << ")\n"
                      << output << inner.error_output();
    } else if (output.find("[  PASSED  ] 1 test") == std::string::npos) {
        // A filter that matches no test also ends with status 0, so the status alone does not
        // prove a run: the summary must count one passed test.
        ADD_FAILURE() << "the test did not run on its test network\n" << output << inner.error_output();
    }
    return true;
}

}  // namespace hexmarch::testing
