#pragma once
// Runs a test on one host of the small test internet that
// tests/net/topology.sh builds in private namespaces (its hosts, addresses
// and links are described there):
//
//   TEST(Internet, HomePlayerJoins) {
//       if (rerun_on_host("home")) return;
//       ...  // runs on the home host; programs for other hosts: on_host
//   }
//
// In the test process it starts the same test program again, filtered to
// this one test, on that host of a new test network of its own, waits for it
// and reports its failures; it then returns true. Where no such network can
// be made (no root, no namespaces, tools missing) the test is skipped with
// the script's reason. In the inner run it returns false, and the body goes on.

#include <string>
#include <vector>

namespace hexmarch::testing {

bool rerun_on_host(const char* host);

// True inside the inner run.
bool on_test_network();

// argv, to be run on another host of the same test network.
std::vector<std::string> on_host(const std::string& host, std::vector<std::string> argv);

// Moves the calling thread onto another host of the same test network:
// sockets it makes from now on live there (those made before stay where
// they are). For a thread of its own that plays a peer on that host.
void enter_host(const std::string& host);

// One of the network's addresses, by the script's name for it without the
// HEXMARCH_NET_ prefix: "SERVER4", "SERVER6", "ROUTER4", "DELAY_MS", ...
std::string net_address(const char* name);

}  // namespace hexmarch::testing
