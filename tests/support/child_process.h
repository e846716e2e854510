#pragma once
// A real program started by a test, with its standard input, output and
// error on pipes. Reads wait with a timeout so that a hung program fails the
// test instead of hanging it. The destructor kills a program still running.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch::testing {

// The path of a system tool ("ip", "unshare") in the usual places, so that
// tests do not depend on the caller's PATH; the bare name when not found.
std::string system_program(const char* name);
// The path of the running test program, to start it again elsewhere.
std::string this_program();

class Child_process {
public:
    // argv[0] is the program's path; extra_env entries are "NAME=value", each
    // in place of an inherited one of that name.
    explicit Child_process(std::vector<std::string> argv, std::vector<std::string> extra_env = {});
    ~Child_process();
    Child_process(const Child_process&) = delete;
    Child_process& operator=(const Child_process&) = delete;

    int pid() const { return child; }

    void write(const std::string& text);  // to standard input
    void close_input();

    // The next line of standard output (without its line feed), or none when
    // the timeout passed or the output ended first.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads lines until one equals line; false on timeout or end of output.
    bool wait_for_line(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything written to standard error so far (gathered without blocking).
    std::string error_output();

    void send_signal(int signal);
    // The exit status, or none when it did not end in time. A program ended
    // by a signal reports 128 + the signal number.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void drain_errors();

    int child = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    std::string output_pending;
    std::string error_text;
    std::optional<int> status;
};

}  // namespace hexmarch::testing
