/*
 * Finds the running program's folder through the /proc link, picks the first candidate the process
 * may execute, and puts a program in this one's place with execv.
 */
#include "common/program_exec.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <climits>

namespace hexmarch {

#ifndef _WIN32

std::string own_program_folder()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path short without an error, so a length that fills the buffer is
    // treated as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return "";
    const std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string first_executable(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates)
        if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return "";
}

void replace_process(const std::string& program, const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    // The pointers borrow the strings of argv, which must stay unchanged until execv; the null
    // after them ends the list.
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execv(program.c_str(), pointers.data());
}

#endif

}  // namespace hexmarch
