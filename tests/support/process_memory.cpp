/*
 * Reads single fields of a process's status file in /proc, and resets its peak by writing to
 * clear_refs.
 */
#include "tests/support/process_memory.h"

#include <fstream>
#include <string>

namespace hexmarch::testing {
namespace {

std::string proc_file(int pid, const char* name)
{
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/" + name;
}

// The field is given with its colon, as the key is read up to the next blank. A missing file or
// field gives 0.
long status_field(int pid, const std::string& field)
{
    std::ifstream status(proc_file(pid, "status"));
    std::string key;
    while (status >> key) {
        if (key == field) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        std::getline(status, key);
    }
    return 0;
}

}  // namespace

long resident_kb(int pid) { return status_field(pid, "VmRSS:"); }

long peak_resident_kb(int pid) { return status_field(pid, "VmHWM:"); }

bool reset_peak_resident(int pid)
{
    std::ofstream clear(proc_file(pid, "clear_refs"));
    clear << "5\n";
    // The write may reach the system only here, so a refusal shows in the stream's state after the
    // flush.
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace hexmarch::testing
