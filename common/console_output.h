#pragma once
// The outputs of a console program (standard output and error), written by
// one thread of their own, each from a bounded queue of its own, so that a
// terminal or pipe nobody reads never holds up the threads that write to it
// (the network, the rules). While an output's queue is full, its texts are
// dropped and counted; once the writer gets through again, one line says how
// many were left out. The standard outputs are written a little at a time
// when the system says they can take it (on Windows, in turn, as a whole), so
// that one nobody reads holds up neither the other nor the caller. Writer
// functions, which tests give, are called in turn, each with all that is
// queued for it.
//
// Made and closed by the program's main thread; write and stream may be used
// from any thread (a stream by one thread at a time, as an ostream is).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hexmarch {

class Console_output {
public:
    // Writes all of bytes, waiting as long as the system makes it; false once
    // the output is gone for good (a closed pipe), after which nothing more
    // is tried.
    using Writer = std::function<bool(std::string_view bytes)>;
    // Which of the outputs: their place in the list of writers.
    using Channel = std::size_t;
    static constexpr Channel standard_output = 0;
    static constexpr Channel standard_error = 1;

    // Standard output and error, in that order.
    explicit Console_output(std::size_t most_bytes = default_most_bytes);
    // One output for each writer, with a queue of most_bytes each.
    Console_output(std::vector<Writer> writers, std::size_t most_bytes);
    Console_output(Writer writer, std::size_t most_bytes);
    // close(default_grace).
    ~Console_output();
    Console_output(const Console_output&) = delete;
    Console_output& operator=(const Console_output&) = delete;

    // Queues text, with a line feed added unless it ends in one; never waits
    // for the writer.
    void write(std::string text, Channel channel = 0);
    // An ostream whose every line (flushed or not) is one write() on channel.
    std::ostream& stream(Channel channel = 0);

    // Texts of channel dropped so far, for tests.
    long dropped(Channel channel = 0) const;

    // Gives the writer up to grace to write what is queued, then lets it go.
    // A writer still blocked in the system's write is left to end with the
    // process, holding only its own share of the queues. Harmless when called
    // again.
    void close(std::chrono::milliseconds grace = default_grace);

    // A few hundred lines of the console server's output, for each output.
    static constexpr std::size_t default_most_bytes = 64 * 1024;
    static constexpr std::chrono::milliseconds default_grace{1000};

    struct State;

private:
    class Line_buffer;
    // An output for each writer, or each descriptor that is not -1.
    void start(std::vector<Writer> writers, const std::vector<int>& descriptors, std::size_t most_bytes);
    std::shared_ptr<State> state;
    std::vector<std::unique_ptr<Line_buffer>> buffers;
    std::vector<std::unique_ptr<std::ostream>> line_streams;
    std::thread writer_thread;
};

// "12 lines of output were left out: nobody read them in time".
std::string left_out_output_line(long count);

}  // namespace hexmarch
