#include "common/console_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <streambuf>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace hexmarch {

// Shared with the writer thread, which may outlive the object while it is
// blocked in a write.
struct Console_output::State {
    std::mutex lock;
    std::condition_variable work;  // to the writer: texts, or closing
    std::condition_variable idle;  // from the writer: all written
    std::deque<std::string> queue;
    std::size_t queued_bytes = 0;
    std::size_t most_bytes = 0;
    long dropped_total = 0;
    long dropped_unsaid = 0;  // since the last "left out" line
    bool writing = false;
    bool closing = false;
    bool gone = false;  // the output failed: nothing more is tried
    Writer writer;

    // Under the lock.
    void say_left_out()
    {
        if (dropped_unsaid == 0)
            return;
        std::string line = left_out_output_line(dropped_unsaid);
        queued_bytes += line.size();
        queue.push_back(std::move(line));
        dropped_unsaid = 0;
    }
};

namespace {

void write_queued(const std::shared_ptr<Console_output::State>& state)
{
    std::unique_lock guard(state->lock);
    for (;;) {
        state->work.wait(guard, [&] { return state->closing || !state->queue.empty(); });
        if (state->queue.empty()) {
            // Closing, all written: what was dropped since is said last.
            state->say_left_out();
            if (state->queue.empty() || state->gone)
                break;
        }
        // Everything queued goes in one write; the queue has room again
        // while it is under way.
        std::string bytes;
        for (std::string& text : state->queue)
            bytes += text;
        state->queue.clear();
        state->queued_bytes = 0;
        state->writing = true;
        guard.unlock();
        const bool written = state->writer(bytes);
        guard.lock();
        state->writing = false;
        if (!written) {
            state->gone = true;
            state->queue.clear();
            state->queued_bytes = 0;
        } else if (state->queue.empty()) {
            // The output flows again, and nothing else waits: say it now,
            // not with the next text, which may never come.
            state->say_left_out();
        }
        if (state->queue.empty())
            state->idle.notify_all();
    }
    state->idle.notify_all();
}

#ifdef _WIN32

Console_output::Writer standard_writer(Console_output::Stream stream)
{
    const DWORD which = stream == Console_output::Stream::standard_output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    return [which](std::string_view bytes) {
        const HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
            return false;
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    };
}

#else

Console_output::Writer standard_writer(Console_output::Stream stream)
{
    const int descriptor = stream == Console_output::Stream::standard_output ? STDOUT_FILENO : STDERR_FILENO;
    return [descriptor](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            // Someone else made the descriptor non-blocking: wait as a
            // blocking write would.
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd wait{descriptor, POLLOUT, 0};
                if (::poll(&wait, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return false;
        }
        return true;
    };
}

#endif

}  // namespace

// Hands each whole line to write(); what is left when the stream goes, too.
class Console_output::Line_buffer : public std::streambuf {
public:
    explicit Line_buffer(Console_output& owner) : output(owner) {}
    ~Line_buffer() override
    {
        if (!pending.empty())
            output.write(std::move(pending));
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        pending += traits_type::to_char_type(c);
        if (c == '\n') {
            output.write(std::move(pending));
            pending.clear();
        }
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize at = 0; at < count; ++at)
            overflow(traits_type::to_int_type(text[at]));
        return count;
    }

private:
    Console_output& output;
    std::string pending;
};

std::string left_out_output_line(long count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines") +
           " of output were left out: nobody read them in time\n";
}

Console_output::Console_output(Stream stream, std::size_t most_bytes)
    : Console_output(standard_writer(stream), most_bytes)
{
}

Console_output::Console_output(Writer writer, std::size_t most_bytes) : state(std::make_shared<State>())
{
    state->writer = std::move(writer);
    state->most_bytes = most_bytes;
    buffer = std::make_unique<Line_buffer>(*this);
    line_stream = std::make_unique<std::ostream>(buffer.get());
    writer_thread = std::thread(write_queued, state);
}

Console_output::~Console_output() { close(); }

void Console_output::write(std::string text)
{
    if (text.empty() || text.back() != '\n')
        text += '\n';
    {
        std::lock_guard guard(state->lock);
        if (state->gone || state->closing)
            return;
        if (state->queued_bytes + text.size() > state->most_bytes) {
            ++state->dropped_total;
            ++state->dropped_unsaid;
            return;
        }
        // Room again: the count goes where the gap is.
        state->say_left_out();
        state->queued_bytes += text.size();
        state->queue.push_back(std::move(text));
    }
    state->work.notify_one();
}

std::ostream& Console_output::stream() { return *line_stream; }

long Console_output::dropped() const
{
    std::lock_guard guard(state->lock);
    return state->dropped_total;
}

void Console_output::close(std::chrono::milliseconds grace)
{
    if (!writer_thread.joinable())
        return;
    // A line the stream holds without its line feed goes out too.
    line_stream.reset();
    buffer.reset();
    bool written = false;
    {
        std::unique_lock guard(state->lock);
        state->closing = true;
        state->work.notify_one();
        written = state->idle.wait_for(guard, grace, [&] {
            return state->gone || (state->queue.empty() && !state->writing && state->dropped_unsaid == 0);
        });
    }
    if (written)
        writer_thread.join();
    else
        writer_thread.detach();
}

}  // namespace hexmarch
