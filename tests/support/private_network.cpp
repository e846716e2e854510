/*
 * Starts the running test again under unshare and turns a bad end of that inner run into a failure
 * of the outer one. An environment variable tells the two apart: the outer process sets it for its
 * child, and the child finds it and goes on with the test body. Inside, nft rules can then make an
 * address fall silent.
 */
#include "tests/support/private_network.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hexmarch::testing {
namespace {

constexpr const char* marker = "HEXMARCH_IN_PRIVATE_NETWORK";

}  // namespace

bool in_private_network()
{
    return std::getenv(marker) != nullptr;
}

bool rerun_in_private_network(Host_names names)
{
    if (in_private_network())
        return false;

    // There is a current test only while one runs, so this must be called from a test body.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // -r maps the caller to root inside, which may then bring loopback up
    // and, in a mount namespace of its own, hide the hosts file.
    const bool hide_names = names == Host_names::none;
    // After the script, sh -c takes the next word as $0, here the path of ip, and the rest as $@,
    // here this program and its flags. The exec lets the test program take the shell's place, so
    // its status is the one waited for.
    const std::string setup = hide_names ? "\"$0\" link set lo up && mount --bind /dev/null /etc/hosts && exec \"$@\""
                                         : "\"$0\" link set lo up && exec \"$@\"";
    std::vector<std::string> argv{system_program("unshare"), "--user", "--map-root-user", "--net"};
    if (hide_names)
        argv.push_back("--mount");
    for (std::string word : {system_program("sh"), std::string("-c"), setup, system_program("ip"), this_program(), filter,
                             std::string("--gtest_color=no")})
        argv.push_back(std::move(word));
    Child_process inner(argv, {std::string(marker) + "=1"});
    inner.close_input();
    std::string output;
    // The 110 s are for each line, not for the whole run.
    while (auto line = inner.read_line(std::chrono::seconds(110)))
        output += *line + "\n";
    // Status 0 alone proves little, since a filter that matches no test also ends with 0; the
    // output must show one passed test too.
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

std::string drop_everything_sent_to(const std::string& address)
{
    // The order matters: the chain needs its table and the rule needs its chain.
    for (const std::vector<std::string>& rule : {
             std::vector<std::string>{"add", "table", "ip", "lost"},
             std::vector<std::string>{"add", "chain", "ip", "lost", "out", "{ type filter hook output priority 0 ; }"},
             std::vector<std::string>{"add", "rule", "ip", "lost", "out", "ip", "daddr", address, "drop"},
         }) {
        std::vector<std::string> argv{system_program("nft")};
        argv.insert(argv.end(), rule.begin(), rule.end());
        Child_process nft(argv);
        if (nft.wait() != 0)
            return "nft failed: " + nft.error_output();
    }
    return {};
}

}  // namespace hexmarch::testing
