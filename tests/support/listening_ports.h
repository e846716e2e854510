#pragma once
// The TCP ports something listens on in this network namespace, from the
// system's own tables (Linux's /proc), sorted: a test in a private network
// sees exactly the listeners of its own processes. Any thread.

#include <cstdint>
#include <vector>

namespace hexmarch::testing {

std::vector<std::int32_t> listening_ports();

}  // namespace hexmarch::testing
