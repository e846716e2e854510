/*
 * Starts another program with pipes on its three standard streams, feeds it, collects what it
 * prints and sees to its end. The constructor returns only when exec has worked, and throws
 * otherwise. After that write_input sends text, drain gathers output without waiting, and running
 * notes the exit status once the child is gone. end, which the destructor calls too, closes the
 * input and then goes from waiting to SIGTERM to SIGKILL.
 */
#include "common/child_program.h"

#include "common/exception.h"
#include "common/system.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hexmarch {
namespace {

constexpr std::size_t error_text_kept = 4096;

bool runnable(const std::string& path)
{
    // A folder can pass the X_OK check as well, so only a regular file counts.
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string own_folder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return {};
    path.resize(static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void close_both(int ends[2])
{
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace

std::string find_program(const std::string& name)
{
    if (const std::string beside = own_folder() + name; runnable(beside))
        return beside;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        auto end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty entry is the working folder, which a game's menu must not trust.
        if (!folder.empty())
            if (const std::string candidate = folder + "/" + name; runnable(candidate))
                return candidate;
        start = end + 1;
    }
    return {};
}

Child_program::Child_program(const std::string& path, const std::vector<std::string>& arguments)
{
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC keeps these ends out of programs started elsewhere; the copies that dup2 makes on
    // 0, 1 and 2 lose the flag and so survive exec.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0)
        throw Exception("Cannot start " + path + ": " + system_error_text(last_system_error()));
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        close_both(in_pipe);
        throw Exception("Cannot start " + path + ": " + system_error_text(last_system_error()));
    }
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        close_both(in_pipe);
        close_both(out_pipe);
        throw Exception("Cannot start " + path + ": " + system_error_text(last_system_error()));
    }
    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    // execv wants writable strings, so the pointers go into this copy, which must not change
    // before the fork. The path is not added: the caller's first argument becomes the program's
    // argv[0].
    std::vector<std::string> words = arguments;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // A pipe that reports exec's failure; it closes unread when exec works.
    int exec_pipe[2];
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        close_both(in_pipe);
        close_both(out_pipe);
        close_both(err_pipe);
        throw Exception("Cannot start " + path + ": " + system_error_text(last_system_error()));
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        const int report = ::fcntl(exec_pipe[1], F_DUPFD_CLOEXEC, 3);
        // Nothing of this process (its sockets, the other children's pipes)
        // leaks into the child but the report pipe, which exec closes.
        if (report > 3)
            ::close_range(3, static_cast<unsigned>(report - 1), 0);
        // With report at 9, descriptors 3 to 8 and 10 upwards are closed.
        if (report >= 3)
            ::close_range(static_cast<unsigned>(report + 1), ~0u, 0);
        // Blocked signals and an ignored SIGPIPE would both be inherited through exec, so they are
        // reset first.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(path.c_str(), argv.data());
        // Reached only when execv failed. errno is saved before another call can change it, and
        // _exit skips the exit handlers copied from the parent.
        const int code = errno;
        [[maybe_unused]] const ssize_t written = ::write(report, &code, sizeof code);
        ::_exit(127);
    }
    // Saved before the closes can change errno. The parent must give up its copy of the report
    // pipe's write end, or the read below would never see end of file.
    const int fork_error = errno;
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(exec_pipe[1]);
    input = in_pipe[1];
    output = out_pipe[0];
    errors = err_pipe[0];
    if (pid < 0) {
        ::close(exec_pipe[0]);
        ::close(input);
        ::close(output);
        ::close(errors);
        throw Exception("Cannot start " + path + ": " + system_error_text(fork_error));
    }
    child = pid;
    int exec_error = 0;
    ssize_t got = 0;
    // Blocks until exec has closed the pipe (0 bytes) or the child has written its errno (sizeof
    // exec_error bytes).
    do
        got = ::read(exec_pipe[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    ::close(exec_pipe[0]);
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    ::fcntl(errors, F_SETFL, O_NONBLOCK);
    // The destructor does not run when the constructor throws, so the child is reaped and the
    // pipes are closed here.
    if (got == sizeof exec_error) {
        int ignored = 0;
        ::waitpid(child, &ignored, 0);
        child = -1;
        ::close(input);
        ::close(output);
        ::close(errors);
        throw Exception("Cannot start " + path + ": " + system_error_text(exec_error));
    }
}

Child_program::~Child_program()
{
    end(std::chrono::milliseconds(1000));
    if (input >= 0)
        ::close(input);
    ::close(output);
    ::close(errors);
}

bool Child_program::write_input(const std::string& text)
{
    if (input < 0)
        return false;
    // A reader that has gone raises SIGPIPE; held back on this thread and
    // taken off again, so the write just fails.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    std::size_t done = 0;
    bool broken = false;
    while (done < text.size()) {
        const ssize_t wrote = ::write(input, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            broken = true;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (broken) {
        // The pending SIGPIPE is taken off while still blocked; restoring the mask first would
        // deliver it.
        const timespec no_wait{};
        while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !broken;
}

void Child_program::close_input()
{
    if (input >= 0)
        ::close(input);
    input = -1;
}

void Child_program::drain()
{
    char buffer[4096];
    for (;;) {
        // The pipe ends are non-blocking, so an empty pipe gives -1 and stops the loop just as end
        // of file does.
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got <= 0)
            break;
        output_pending.append(buffer, static_cast<std::size_t>(got));
    }
    for (;;) {
        const ssize_t got = ::read(errors, buffer, sizeof buffer);
        if (got <= 0)
            break;
        error_text.append(buffer, static_cast<std::size_t>(got));
    }
    // Only the end of the error text is kept: 5000 bytes lose their first 904.
    if (error_text.size() > error_text_kept)
        error_text.erase(0, error_text.size() - error_text_kept);
}

bool Child_program::running()
{
    // Once status is set the child is reaped, and its pid must not be waited for again.
    if (status || child < 0)
        return false;
    int raw = 0;
    const pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done != child)
        return true;
    // An exit code stays as it is; death by a signal adds 128, so SIGTERM (15) gives 143.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
}

void Child_program::end(std::chrono::milliseconds grace)
{
    close_input();
    const auto wait_for = [this](std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Emptying the pipes while waiting lets a child blocked on a full one go on and exit.
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    if (!running() || wait_for(grace))
        return;
    ::kill(child, SIGTERM);
    if (wait_for(std::chrono::milliseconds(500)))
        return;
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait has no time limit.
    int raw = 0;
    ::waitpid(child, &raw, 0);
    status = 128 + SIGKILL;
}

}  // namespace hexmarch
