#include "tests/support/private_network.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace hexmarch::testing {
namespace {

constexpr const char* marker = "HEXMARCH_IN_PRIVATE_NETWORK";

}  // namespace

bool in_private_network()
{
    return std::getenv(marker) != nullptr;
}

bool rerun_in_private_network()
{
    if (in_private_network())
        return false;

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // -r maps the caller to root inside, which may then bring loopback up.
    Child_process inner({system_program("unshare"), "--user", "--map-root-user", "--net", system_program("sh"), "-c",
                         "\"$0\" link set lo up && exec \"$@\"", system_program("ip"), this_program(), filter,
                         "--gtest_color=no"},
                        {std::string(marker) + "=1"});
    inner.close_input();
    std::string output;
    while (auto line = inner.read_line(std::chrono::seconds(110)))
        output += *line + "\n";
    const auto status = inner.wait(std::chrono::seconds(5));
    if (!status)
        ADD_FAILURE() << "the test did not end in its private network\n" << output << inner.error_output();
    else if (*status != 0)
        ADD_FAILURE() << "in its private network the test failed (status " << *status << ")\n"
                      << output << inner.error_output();
    else if (output.find("[  PASSED  ] 1 test") == std::string::npos)
        ADD_FAILURE() << "the test did not run in its private network\n" << output << inner.error_output();
    return true;
}

}  // namespace hexmarch::testing
