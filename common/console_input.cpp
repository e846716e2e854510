#include "common/console_input.h"

#include "common/console_lines.h"
#include "common/exception.h"

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace hexmarch {

#ifdef _WIN32

// Shared with the reader thread, which may outlive the object while it is
// blocked in a read that cannot be cancelled.
struct Console_input::State {
    std::mutex lock;
    std::condition_variable changed;
    std::string pending;  // read, not yet cut into lines; bounded
    bool ended = false;
    bool terminating = false;
    HANDLE finished_event = nullptr;
    HANDLE reader = nullptr;
    Console_lines lines{longest_line};  // the main thread's
};

namespace {

// The console control handler runs on a thread of the system's; it needs
// the program's one Console_input.
std::mutex active_lock;
std::shared_ptr<Console_input::State> active;

BOOL WINAPI on_console_event(DWORD event)
{
    std::shared_ptr<Console_input::State> state;
    {
        std::lock_guard guard(active_lock);
        state = active;
    }
    if (!state)
        return FALSE;
    {
        std::lock_guard guard(state->lock);
        state->terminating = true;
    }
    state->changed.notify_all();
    // Ctrl+C and Ctrl+Break leave the process alone; the others end it when
    // this returns, so give the program time to say goodbye first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(state->finished_event, 4000);
    return TRUE;
}

constexpr std::size_t most_pending = 64 * 1024;

DWORD WINAPI read_input(void* parameter)
{
    std::shared_ptr<Console_input::State> state(*static_cast<std::shared_ptr<Console_input::State>*>(parameter));
    delete static_cast<std::shared_ptr<Console_input::State>*>(parameter);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        const bool read = input != nullptr && input != INVALID_HANDLE_VALUE &&
                          ReadFile(input, chunk, sizeof chunk, &got, nullptr);
        std::unique_lock guard(state->lock);
        if (!read || got == 0) {
            state->ended = true;
            state->changed.notify_all();
            return 0;
        }
        state->pending.append(chunk, got);
        state->changed.notify_all();
        // Input faster than the commands are carried out waits in the system.
        state->changed.wait(guard, [&] { return state->pending.size() < most_pending || state->terminating; });
    }
}

}  // namespace

Console_input::Console_input() : state(std::make_shared<State>())
{
    {
        std::lock_guard guard(active_lock);
        if (active)
            HEXMARCH_THROW(Exception, "Console input is already taken");
        active = state;
    }
    state->finished_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (state->finished_event == nullptr || !SetConsoleCtrlHandler(on_console_event, TRUE)) {
        std::lock_guard guard(active_lock);
        active.reset();
        HEXMARCH_THROW(Win_exception, "Cannot handle the console's termination requests");
    }
    // A thread of its own reads, so that a termination request can end the
    // wait: a blocked console read does not wake for one.
    auto* handed = new std::shared_ptr<State>(state);
    state->reader = CreateThread(nullptr, 0, read_input, handed, 0, nullptr);
    if (state->reader == nullptr) {
        delete handed;
        std::lock_guard guard(state->lock);
        state->ended = true;
    }
}

Console_input::~Console_input()
{
    SetConsoleCtrlHandler(on_console_event, FALSE);
    {
        std::lock_guard guard(active_lock);
        active.reset();
    }
    finished();
    if (state->reader != nullptr) {
        // A reader still blocked is cancelled if the system can; otherwise it
        // ends with the process, holding only its share of the state.
        CancelSynchronousIo(state->reader);
        WaitForSingleObject(state->reader, 100);
        CloseHandle(state->reader);
    }
}

Console_input::Event Console_input::next(std::string& line)
{
    std::string chunk;
    for (;;) {
        {
            std::unique_lock guard(state->lock);
            if (state->terminating)
                return Event::termination;
            const Console_lines::Piece piece = state->lines.take(line);
            if (piece != Console_lines::Piece::none)
                return piece == Console_lines::Piece::line ? Event::line : Event::too_long;
            state->changed.wait(guard, [&] { return state->terminating || state->ended || !state->pending.empty(); });
            if (state->terminating)
                return Event::termination;
            if (state->pending.empty()) {
                const Console_lines::Piece last = state->lines.take_last(line);
                if (last != Console_lines::Piece::none)
                    return last == Console_lines::Piece::line ? Event::line : Event::too_long;
                return Event::end_of_input;
            }
            chunk.swap(state->pending);
            state->pending.clear();
        }
        state->changed.notify_all();
        state->lines.add(chunk);
        chunk.clear();
    }
}

Console_input::Requests_held::Requests_held() = default;
Console_input::Requests_held::~Requests_held() = default;

void Console_input::finished()
{
    if (state->finished_event != nullptr)
        SetEvent(state->finished_event);
}

#else

struct Console_input::State {
    int signal_pipe[2] = {-1, -1};
    bool ended = false;
    bool terminating = false;
    Console_lines lines{longest_line};
};

namespace {

// The write end of the program's one signal pipe, for the signal handler.
int signal_write_end = -1;

void on_termination_signal(int)
{
    // Only async-signal-safe work here; wait() does the rest.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_write_end, &byte, 1);
}

void set_termination_signals_blocked(bool blocked)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

Console_input::Console_input() : state(std::make_shared<State>())
{
    if (signal_write_end >= 0)
        HEXMARCH_THROW(Exception, "Console input is already taken");
    if (::pipe2(state->signal_pipe, O_CLOEXEC) != 0)
        HEXMARCH_THROW(Win_exception, "Cannot handle the termination signals");
    signal_write_end = state->signal_pipe[1];
    struct sigaction handler {};
    handler.sa_handler = on_termination_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &handler, nullptr) != 0 || sigaction(SIGTERM, &handler, nullptr) != 0)
        HEXMARCH_THROW(Win_exception, "Cannot handle the termination signals");
}

Console_input::~Console_input()
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGTERM, &standard, nullptr);
    signal_write_end = -1;
    ::close(state->signal_pipe[0]);
    ::close(state->signal_pipe[1]);
}

Console_input::Event Console_input::next(std::string& line)
{
    char chunk[4096];
    for (;;) {
        if (state->terminating)
            return Event::termination;
        const Console_lines::Piece piece =
            state->ended ? state->lines.take_last(line) : state->lines.take(line);
        if (piece != Console_lines::Piece::none)
            return piece == Console_lines::Piece::line ? Event::line : Event::too_long;
        if (state->ended)
            return Event::end_of_input;
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {state->signal_pipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno != EINTR)
                state->ended = true;
            continue;
        }
        if (waits[1].revents != 0) {
            state->terminating = true;
            continue;
        }
        if (waits[0].revents == 0)
            continue;
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A FIFO of the service manager's is non-blocking: nothing yet, not the end.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            state->ended = true;
            continue;
        }
        state->lines.add(std::string_view(chunk, static_cast<std::size_t>(got)));
    }
}

Console_input::Requests_held::Requests_held() { set_termination_signals_blocked(true); }
Console_input::Requests_held::~Requests_held() { set_termination_signals_blocked(false); }

void Console_input::finished() {}

#endif

}  // namespace hexmarch
