#pragma once
// The Windows programs of a Windows build under Wine, for Linux tests that
// run them beside ours (scripts/test-windows.sh names the build in
// HEXMARCH_WINDOWS_BUILD and prepares a Wine prefix and an X display).
// Called from the test's main thread.

#include "tests/support/child_process.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace hexmarch::testing {

// The Windows build's folder, or "" when the run names none.
std::string windows_build();

// A Wine prefix of the test's own, gone with the test. Made fresh on the
// first program's start; or, for a host of the test network
// (tests/support/topology.h), a copy of the run's prepared prefix with its
// own Wine server on that host: Wine's server makes the programs' sockets,
// so each host needs one of its own, and the network's time is too short to
// make a prefix from nothing.
class Wine {
public:
    Wine();
    explicit Wine(std::string host);
    ~Wine();
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    // A program of the Windows build ("server/hexmarch-server.com"), or
    // one at an absolute path (an unpacked download's).
    std::unique_ptr<Child_process> start(const std::string& program, std::vector<std::string> arguments = {}) const;

private:
    std::string host;
    std::string prefix;
};

// Waits for one line of a Windows program, which ends its lines with CR LF.
bool wait_for_windows_line(Child_process& program, const std::string& line, std::chrono::milliseconds timeout);

}  // namespace hexmarch::testing
