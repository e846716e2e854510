#pragma once
// Standard output or error of a console program, written by a thread of its
// own from a bounded queue, so that a terminal or pipe nobody reads never
// holds up the threads that write to it (the network, the rules). While the
// queue is full, texts are dropped and counted; once the writer gets through
// again, one line says how many were left out.
//
// Made and closed by the program's main thread; write and stream may be used
// from any thread (stream by one thread at a time, as an ostream is).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace hexmarch {

class Console_output {
public:
    // Writes all of bytes, waiting as long as the system makes it; false once
    // the output is gone for good (a closed pipe), after which nothing more
    // is tried.
    using Writer = std::function<bool(std::string_view bytes)>;
    enum class Stream { standard_output, standard_error };

    explicit Console_output(Stream stream, std::size_t most_bytes = default_most_bytes);
    Console_output(Writer writer, std::size_t most_bytes);
    // close(default_grace).
    ~Console_output();
    Console_output(const Console_output&) = delete;
    Console_output& operator=(const Console_output&) = delete;

    // Queues text, with a line feed added unless it ends in one; never waits
    // for the writer.
    void write(std::string text);
    // An ostream whose every line (flushed or not) is one write().
    std::ostream& stream();

    // Texts dropped so far, for tests.
    long dropped() const;

    // Gives the writer up to grace to write what is queued, then lets it go.
    // A writer still blocked in the system's write is left to end with the
    // process, holding only its own share of the queue. Harmless when called
    // again.
    void close(std::chrono::milliseconds grace = default_grace);

    // A few hundred lines of the console server's output.
    static constexpr std::size_t default_most_bytes = 64 * 1024;
    static constexpr std::chrono::milliseconds default_grace{1000};

    struct State;

private:
    class Line_buffer;
    std::shared_ptr<State> state;
    std::unique_ptr<Line_buffer> buffer;
    std::unique_ptr<std::ostream> line_stream;
    std::thread writer_thread;
};

// "12 lines of output were left out: nobody read them in time".
std::string left_out_output_line(long count);

}  // namespace hexmarch
