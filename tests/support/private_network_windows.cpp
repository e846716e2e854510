// Windows test programs cannot make a network namespace; the whole Windows
// test run is started in one instead (scripts/test-windows.sh runs CTest
// under unshare), so every test there already has a private network.

#include "tests/support/private_network.h"

namespace hexmarch::testing {

bool rerun_in_private_network(Host_names) { return false; }

bool in_private_network() { return true; }

}  // namespace hexmarch::testing
