#pragma once
// The client's seat: the token its server gave it once "connect" completed
// (never shown or logged), and the return to that seat when the connection
// drops while a game runs. Then the link ends quietly and a thread of this
// object comes back by itself: it waits (1, 2, 4, then 8 s between tries,
// saying so in the status line), makes a new link to the same server and
// lets the window or computer player join as it first did, now with the
// token, for as long as the server holds the seat. The server gives the
// same side, the whole board and how the game stands.
//
// Threads. token_given and begin_return run on the link's loop thread,
// join_line on whichever thread joins; the return runs on this object's own
// thread, which stop (the caller's, before the link ends) wakes and joins.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch {

class Client;

// The pauses before the tries of one return, the last repeated.
inline constexpr std::chrono::seconds first_return_pause{1};
inline constexpr std::chrono::seconds longest_return_pause{8};

class Seat_return {
public:
    explicit Seat_return(Client& client);
    ~Seat_return();
    Seat_return(const Seat_return&) = delete;
    Seat_return& operator=(const Seat_return&) = delete;

    // The server's "seat-token TOKEN SECONDS"; a line of another shape is
    // ignored.
    void token_given(const std::vector<std::string>& fields);
    // What goes just before "connect": the claim of the seat with the token
    // while coming back, else the request for a token.
    std::string join_line() const;
    // The connection was lost: true when this object comes back to the
    // seat (a token, a game running, not leaving), the link then ending
    // without a word.
    bool begin_return();
    // While coming back the link's end is not the end.
    bool returning() const;
    // No more returns, without waiting (a window's thread may be the one
    // that shows this thread's box); finish also joins the thread.
    void stop();
    void finish();

private:
    void return_loop();
    // One try: a new link, and the join it leads to; true once the side
    // is known again.
    bool try_once();
    // Waits until the time, unless stopped first; false when stopped.
    bool wait_until(std::chrono::steady_clock::time_point when);

    Client& client;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::string token;  // empty: none
    std::chrono::seconds grace{0};
    bool claim_due = false;  // the next join claims the seat
    bool stopped = false;
    bool due = false;  // a return has begun and the thread has yet to take it
    bool coming_back = false;
    bool attempt_failed = false;
    std::chrono::steady_clock::time_point lost_at{};
    std::thread thread;
};

}  // namespace hexmarch
