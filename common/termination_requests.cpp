#include "common/termination_requests.h"

#include "common/exception.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <pthread.h>

#include <csignal>
#include <ctime>
#endif

namespace hexmarch {

#ifdef _WIN32

struct Termination_requests::State {
    HANDLE requested = nullptr;  // manual reset: stays set
    HANDLE done = nullptr;
};

namespace {

// The console control handler runs on a thread of the system's and takes no
// argument; it reaches the program's one object through this.
std::mutex active_lock;
std::shared_ptr<Termination_requests::State> active;

BOOL WINAPI on_console_event(DWORD event)
{
    std::shared_ptr<Termination_requests::State> state;
    {
        std::lock_guard guard(active_lock);
        state = active;
    }
    if (!state)
        return FALSE;
    SetEvent(state->requested);
    // Ctrl+C and Ctrl+Break leave the process alone; the others end it when
    // this returns, so give the program time to say goodbye first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(state->done, 4000);
    return TRUE;
}

}  // namespace

Termination_requests::Termination_requests() : state(std::make_shared<State>())
{
    state->requested = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (state->requested == nullptr || state->done == nullptr)
        HEXMARCH_THROW(Win_exception, "Cannot wait for termination requests");
    std::lock_guard guard(active_lock);
    if (active)
        HEXMARCH_THROW(Exception, "Termination requests are already taken");
    if (!SetConsoleCtrlHandler(on_console_event, TRUE))
        HEXMARCH_THROW(Win_exception, "Cannot handle the console's termination requests");
    active = state;
}

Termination_requests::~Termination_requests()
{
    SetConsoleCtrlHandler(on_console_event, FALSE);
    finished();
    {
        std::lock_guard guard(active_lock);
        active.reset();
    }
    // A handler still running holds its own share of the state.
    CloseHandle(state->requested);
    CloseHandle(state->done);
}

bool Termination_requests::wait_for(std::chrono::milliseconds pause)
{
    return WaitForSingleObject(state->requested, static_cast<DWORD>(pause.count())) == WAIT_OBJECT_0;
}

void Termination_requests::finished() { SetEvent(state->done); }

#else

struct Termination_requests::State {
    sigset_t signals;
    bool requested = false;
};

Termination_requests::Termination_requests() : state(std::make_shared<State>())
{
    sigemptyset(&state->signals);
    sigaddset(&state->signals, SIGINT);
    sigaddset(&state->signals, SIGTERM);
    sigaddset(&state->signals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &state->signals, nullptr) != 0)
        HEXMARCH_THROW(Win_exception, "Cannot wait for the termination signals");
}

Termination_requests::~Termination_requests()
{
    // The signals stay blocked: the program is ending, and one that comes
    // now must not kill it in its last steps.
}

bool Termination_requests::wait_for(std::chrono::milliseconds pause)
{
    if (state->requested)
        return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause);
    const timespec limit{static_cast<std::time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(pause - seconds).count())};
    state->requested = sigtimedwait(&state->signals, nullptr, &limit) > 0;
    return state->requested;
}

void Termination_requests::finished() {}

#endif

}  // namespace hexmarch
