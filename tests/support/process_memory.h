#pragma once
// The memory of a running process as Linux counts it (/proc/PID/status):
// its resident set now and at its peak, in KiB; 0 when it cannot be read.
// Any thread. For tests and benchmarks alike, so it needs no test library.

namespace hexmarch::testing {

// pid 0 is the calling process.
long resident_kb(int pid = 0);
long peak_resident_kb(int pid = 0);
// Starts the peak afresh from the resident set now (/proc/PID/clear_refs);
// false when the system does not let it.
bool reset_peak_resident(int pid = 0);

}  // namespace hexmarch::testing
