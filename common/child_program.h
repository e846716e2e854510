#pragma once
// A program this one starts and owns: a game's own server and computer
// players, started from the player's window. Its standard input is a pipe
// this side writes; its standard output and error are pipes read without
// waiting (what they hold is gathered at each read). Any file this process
// has open beyond the three stays closed in the child. The destructor ends a
// program still running: input closed, a short grace, then a termination
// signal, then a kill, so no child outlives its owner's object. On Windows
// the program is started with one quoted command line and no shell
// (common/windows_command_line.h) and without a console window; it inherits
// only its three pipe ends. A program there has no termination signal that
// reaches it without a console of the starter's, so after the grace it is
// terminated.
//
// One thread uses an object at a time. find_program may be called from any
// thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

// The path of an installed program: beside the running program first, then
// on PATH; empty when neither has one that may be run. On Windows a name
// without its ending is tried as NAME.com, then NAME.exe, as a command
// prompt does.
std::string find_program(const std::string& name);

class Child_program {
public:
    // Starts path with the arguments (argv[0] is the path). Throws Exception
    // with the system's reason when the program cannot be started.
    Child_program(const std::string& path, const std::vector<std::string>& arguments);
    ~Child_program();
    Child_program(const Child_program&) = delete;
    Child_program& operator=(const Child_program&) = delete;

    // To its standard input; false once the program no longer reads it (a
    // gone reader is no signal to this process).
    bool write_input(const std::string& text);
    void close_input();

    // The whole lines of standard output that arrived since the last call
    // (without their LF or CR LF).
    std::vector<std::string> output_lines();
    // Standard error so far (its last few thousand characters).
    std::string error_output();

    // Whether it still runs; collects its exit status once it has ended.
    bool running();
    // Once ended: its exit status, or 128 + the signal that ended it.
    std::optional<int> exit_status();

    // Input closed, up to grace for it to end by itself, then the
    // termination signal and a kill. Returns at once when it has ended.
    void end(std::chrono::milliseconds grace);

private:
    void drain();

#ifdef _WIN32
    void* child = nullptr;  // the process's handle
    void* input = nullptr;
    void* output = nullptr;
    void* errors = nullptr;
#else
    int child = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
#endif
    std::string output_pending;
    std::string error_text;
    std::optional<int> status;
};

}  // namespace hexmarch
