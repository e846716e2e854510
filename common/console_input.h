#pragma once
// Standard input of a console program, and the requests from outside to end
// it: SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break, closing the console
// window, logging off and shutting down on Windows. The waiting for either
// is the platform's business and lives here alone.
//
// One object per program, made and used by the main thread; a second one
// while the first lives fails.

#include <cstddef>
#include <memory>
#include <string>

namespace hexmarch {

class Console_input {
public:
    // Installs the handlers of the termination requests; throws
    // Win_exception when it cannot.
    Console_input();
    ~Console_input();
    Console_input(const Console_input&) = delete;
    Console_input& operator=(const Console_input&) = delete;

    enum class Event { line, too_long, end_of_input, termination };

    // Waits for whichever comes first: a whole line of input (without its
    // line feed; the last line needs none), a line longer than longest_line
    // (refused as it passes the limit, its bytes skipped to its end), the end
    // of input (or a failed read), a termination request. After the end or a
    // termination it keeps answering the same. Each byte is looked at once,
    // and no more than a line is held.
    Event next(std::string& line);

    static constexpr std::size_t longest_line = 1024;

    // While one lives, threads started by the calling thread leave the
    // termination requests to it (POSIX delivers a signal to any thread
    // that does not block it; on Windows nothing needs doing).
    class Requests_held {
    public:
        Requests_held();
        ~Requests_held();
        Requests_held(const Requests_held&) = delete;
        Requests_held& operator=(const Requests_held&) = delete;
    };

    // The program has done what a termination asks. Closing the console
    // window ends the process as soon as its handler returns, so on Windows
    // the handler waits (a few seconds at most) for this call.
    void finished();

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace hexmarch
