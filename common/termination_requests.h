#pragma once
// The requests from outside to end a program that reads no input: SIGINT,
// SIGTERM and SIGHUP on POSIX; Ctrl+C, Ctrl+Break, closing the console
// window, logging off and shutting down on Windows. Taken by a wait, never
// by a handler that does the program's work.
//
// One object per program, made by the main thread before any other thread
// starts (on POSIX the threads inherit the blocked signals from it) and
// waited on by that thread; on Windows a second one while the first lives
// fails.

#include <chrono>
#include <memory>

namespace hexmarch {

class Termination_requests {
public:
    // Throws Win_exception when the requests cannot be taken.
    Termination_requests();
    ~Termination_requests();
    Termination_requests(const Termination_requests&) = delete;
    Termination_requests& operator=(const Termination_requests&) = delete;

    // Waits up to pause for a request; true once one has come, and from
    // then on at once.
    bool wait_for(std::chrono::milliseconds pause);

    // The program has done what the request asks. Closing the console window
    // ends the process as soon as its handler returns, so on Windows the
    // handler waits (a few seconds at most) for this call; the destructor
    // makes it too.
    void finished();

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace hexmarch
