#pragma once
// Runs a test in a network namespace of its own, with only a loopback
// interface: fixed ports (the server's 3333) are free there and nothing of
// the machine's network is reachable, so such tests can run side by side.
//
//   TEST(Server_program, Joins) {
//       if (rerun_in_private_network()) return;
//       ...  // runs in the namespace
//   }
//
// In the test process it starts the same test program again, filtered to
// this one test, inside a new user and network namespace, waits for it and
// reports its failures; it then returns true. In that inner run it returns
// false, and the body goes on.

#include <string>

namespace hexmarch::testing {

// What the namespace's name lookup knows: the machine's hosts file, or none
// (an empty hosts file mounted over it, so not even "localhost" resolves).
enum class Host_names { usual, none };

bool rerun_in_private_network(Host_names names = Host_names::usual);

// True inside the inner run.
bool in_private_network();

// Inside the private network: every packet sent to address (IPv4) is
// dropped, as by a host that went. Empty on success, else what nft said.
std::string drop_everything_sent_to(const std::string& address);

}  // namespace hexmarch::testing
