/*
 * Runs a program under fork and execve with three pipes, and hands its output back to a test line
 * by line. The constructor builds arguments and environment, forks, and keeps only the parent's
 * pipe ends. Output collects in output_pending until a line is complete, and error text gathers in
 * error_text whenever wait or error_output drains it. status stays empty until wait has reaped the
 * child, and both send_signal and the destructor look at it before they use the pid.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace hexmarch::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever": 30 ms past the
// deadline gives 0, not -30.
int remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string system_program(const char* name)
{
    for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return name;
}

std::string this_program()
{
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    return path;
}

Child_process::Child_process(std::vector<std::string> argv, std::vector<std::string> extra_env)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls are allowed in a threaded parent.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env_strings;
    // An extra entry replaces an inherited one of its name.
    const auto overridden = [&](const std::string& entry) {
        // The name keeps its '=', so that an extra "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHS=/y" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const auto& e : extra_env)
            if (e.compare(0, name.size(), name) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            env_strings.emplace_back(*e);
    for (auto& e : extra_env)
        env_strings.push_back(e);
    // Pointers are taken only once env_strings is complete, since its growth could move the
    // strings.
    std::vector<char*> env;
    for (auto& e : env_strings)
        env.push_back(e.data());
    env.push_back(nullptr);

    child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The copies made by dup2 stay open across execve, while the O_CLOEXEC originals close
        // there.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        execve(args[0], args.data(), env.data());
        // _exit skips the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    // The parent drops the child's ends; with its own copy of a write end open, it would never see
    // the end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    input = in_pipe[1];
    output = out_pipe[0];
    errors = err_pipe[0];
    // Lets drain_errors stop when the pipe is empty instead of blocking.
    fcntl(errors, F_SETFL, O_NONBLOCK);
    // A program that has gone must fail the write, not kill the test.
    signal(SIGPIPE, SIG_IGN);
}

Child_process::~Child_process()
{
    if (!status && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (int fd : {input, output, errors})
        if (fd >= 0)
            close(fd);
}

void Child_process::write(const std::string& text)
{
    std::size_t sent = 0;
    // A pipe may take only part of the text, so the rest is sent in further rounds.
    while (input >= 0 && sent < text.size()) {
        const ssize_t n = ::write(input, text.data() + sent, text.size() - sent);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

void Child_process::close_input()
{
    if (input >= 0)
        close(input);
    input = -1;
}

std::optional<std::string> Child_process::read_line(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Pending text is searched before polling, as one read may bring several lines: "a\nb\nc"
        // yields "a", then "b", and "c" waits for its line feed, even across a timeout.
        const auto end = output_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = output_pending.substr(0, end);
            output_pending.erase(0, end + 1);
            return line;
        }
        if (output < 0)
            return std::nullopt;
        pollfd p{output, POLLIN, 0};
        const int ready = poll(&p, 1, remaining_ms(deadline));
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) {
            close(output);
            output = -1;
            continue;
        }
        output_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool Child_process::wait_for_line(const std::string& line, std::chrono::milliseconds timeout)
{
    // One deadline covers all lines, so steady unrelated output cannot extend the wait.
    const auto deadline = Clock::now() + timeout;
    while (auto got = read_line(std::chrono::milliseconds(remaining_ms(deadline))))
        if (*got == line)
            return true;
    return false;
}

void Child_process::drain_errors()
{
    char buffer[4096];
    while (errors >= 0) {
        const ssize_t n = read(errors, buffer, sizeof buffer);
        if (n > 0) {
            error_text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // Zero means every write end is closed; a negative result leaves the pipe open for a later
        // call.
        if (n == 0) {
            close(errors);
            errors = -1;
        }
        return;
    }
}

std::string Child_process::error_output()
{
    drain_errors();
    return error_text;
}

void Child_process::send_signal(int signal)
{
    if (!status && child > 0)
        kill(child, signal);
}

std::optional<int> Child_process::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!status) {
        int raw = 0;
        const pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) {
            // Exit code 3 gives 3, and death by SIGKILL (9) gives 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        // Emptying the error pipe on each round keeps a child that writes much there from blocking
        // before it can exit.
        drain_errors();
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Picks up what the child wrote between the last round and its end.
    drain_errors();
    return status;
}

}  // namespace hexmarch::testing
