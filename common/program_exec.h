#pragma once
// Handing the process over to another program of the installation: the
// server's panel program runs the console server this way, so that a console
// server never carries the window toolkit. POSIX only (exec); the main
// thread, before any other thread starts.

#include <string>
#include <vector>

namespace hexmarch {

// The folder of the running program's file, without a trailing slash; empty
// when the system cannot tell.
std::string own_program_folder();

// The first of candidates that is an executable file; empty when none is.
std::string first_executable(const std::vector<std::string>& candidates);

// Replaces the process with program, with arguments argv (argv[0] first).
// Returns only when that failed, with last_system_error set.
void replace_process(const std::string& program, const std::vector<std::string>& argv);

}  // namespace hexmarch
