#include "common/console_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <streambuf>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace hexmarch {

// One output's queue, under the state's lock.
struct Output_queue {
    std::deque<std::string> texts;
    std::size_t bytes = 0;
    std::string under_way;  // taken from the queue, not yet all written
    long dropped_total = 0;
    long dropped_unsaid = 0;  // since the last "left out" line
    bool gone = false;  // the output failed: nothing more is tried
    // A descriptor is written a little at a time, when the system says it
    // can take it, so that it never holds up the other outputs; a writer
    // function is handed everything at once.
    int descriptor = -1;
    Console_output::Writer writer;

    bool has_work() const { return !gone && (!texts.empty() || !under_way.empty()); }
    bool settled() const { return gone || (texts.empty() && under_way.empty() && dropped_unsaid == 0); }
    void say_left_out()
    {
        if (dropped_unsaid == 0)
            return;
        std::string line = left_out_output_line(dropped_unsaid);
        bytes += line.size();
        texts.push_back(std::move(line));
        dropped_unsaid = 0;
    }
    // Everything queued goes out together; the queue has room again while
    // it is under way.
    void take_queued()
    {
        for (std::string& text : texts)
            under_way += text;
        texts.clear();
        bytes = 0;
    }
    void fail()
    {
        gone = true;
        texts.clear();
        bytes = 0;
        under_way.clear();
    }
};

// Shared with the writer thread, which may outlive the object while it is
// blocked in a write.
struct Console_output::State {
    std::mutex lock;
    std::condition_variable work;  // to the writer: texts, or closing
    std::condition_variable idle;  // from the writer: all written
    std::vector<Output_queue> outputs;
    std::size_t most_bytes = 0;
    bool writing = false;
    bool closing = false;

    bool any_work() const
    {
        for (const Output_queue& output : outputs)
            if (output.has_work())
                return true;
        return false;
    }
    bool all_settled() const
    {
        for (const Output_queue& output : outputs)
            if (!output.settled())
                return false;
        return !writing;
    }
};

namespace {

// How long the writer waits for a blocked descriptor before it looks for
// new texts again.
constexpr int recheck_ms = 50;

#ifdef _WIN32

// Windows' standard handles are written by writer functions only: no
// output there has a descriptor.
std::vector<bool> ready_descriptors(const std::vector<int>& descriptors, int)
{
    return std::vector<bool>(descriptors.size(), false);
}
long write_some(int, std::string_view) { return -1; }

#else

// Which of the descriptors can take bytes now, waiting up to wait_ms for one.
std::vector<bool> ready_descriptors(const std::vector<int>& descriptors, int wait_ms)
{
    std::vector<pollfd> waits;
    for (const int descriptor : descriptors)
        waits.push_back({descriptor, POLLOUT, 0});
    std::vector<bool> ready(descriptors.size(), false);
    if (::poll(waits.data(), waits.size(), wait_ms) <= 0)
        return ready;
    for (std::size_t at = 0; at < waits.size(); ++at)
        // An error shows on the write that follows.
        ready[at] = waits[at].revents != 0;
    return ready;
}

// Once poll says a descriptor can take bytes, a write of at most PIPE_BUF
// does not wait (a pipe or socket with room, a terminal, a file). Bytes
// written, 0 when none could go after all, -1 once the output is gone.
long write_some(int descriptor, std::string_view bytes)
{
    const std::size_t most = bytes.size() < PIPE_BUF ? bytes.size() : PIPE_BUF;
    for (;;) {
        const ssize_t written = ::write(descriptor, bytes.data(), most);
        if (written >= 0)
            return static_cast<long>(written);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

#endif

void write_queued(const std::shared_ptr<Console_output::State>& state)
{
    std::unique_lock guard(state->lock);
    for (;;) {
        state->work.wait(guard, [&] { return state->closing || state->any_work(); });
        if (!state->any_work()) {
            // Closing, all written: what was dropped since is said last.
            for (Output_queue& output : state->outputs)
                if (!output.gone)
                    output.say_left_out();
            if (!state->any_work())
                break;
        }
        for (Output_queue& output : state->outputs)
            if (output.has_work() && output.under_way.empty())
                output.take_queued();

        // Writer functions take their turn first, whole.
        for (Output_queue& output : state->outputs) {
            if (output.descriptor >= 0 || output.under_way.empty())
                continue;
            const std::string bytes = std::move(output.under_way);
            output.under_way.clear();
            state->writing = true;
            guard.unlock();
            const bool written = output.writer(bytes);
            guard.lock();
            state->writing = false;
            if (!written)
                output.fail();
        }

        // Then each descriptor that can take some now.
        std::vector<int> descriptors;
        std::vector<Output_queue*> waiting;
        for (Output_queue& output : state->outputs)
            if (output.descriptor >= 0 && !output.under_way.empty()) {
                descriptors.push_back(output.descriptor);
                waiting.push_back(&output);
            }
        if (!descriptors.empty()) {
            state->writing = true;
            guard.unlock();
            const std::vector<bool> ready = ready_descriptors(descriptors, recheck_ms);
            guard.lock();
            for (std::size_t at = 0; at < waiting.size(); ++at) {
                if (!ready[at])
                    continue;
                Output_queue& output = *waiting[at];
                // Only this thread changes what is under way.
                const std::string_view bytes = output.under_way;
                guard.unlock();
                const long written = write_some(output.descriptor, bytes);
                guard.lock();
                if (written < 0)
                    output.fail();
                else
                    output.under_way.erase(0, static_cast<std::size_t>(written));
            }
            state->writing = false;
        }

        for (Output_queue& output : state->outputs)
            // The output flows again, and nothing else waits: say it now,
            // not with the next text, which may never come.
            if (!output.gone && output.texts.empty() && output.under_way.empty())
                output.say_left_out();
        if (state->all_settled())
            state->idle.notify_all();
    }
    state->idle.notify_all();
}

#ifdef _WIN32

Console_output::Writer standard_writer(Console_output::Channel channel)
{
    const DWORD which = channel == Console_output::standard_output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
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

#endif

}  // namespace

// Hands each whole line to write(); what is left when the stream goes, too.
class Console_output::Line_buffer : public std::streambuf {
public:
    Line_buffer(Console_output& owner, Channel to) : output(owner), channel(to) {}
    ~Line_buffer() override
    {
        if (!pending.empty())
            output.write(std::move(pending), channel);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        pending += traits_type::to_char_type(c);
        if (c == '\n') {
            output.write(std::move(pending), channel);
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
    Channel channel;
    std::string pending;
};

std::string left_out_output_line(long count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines") +
           " of output were left out: nobody read them in time\n";
}

Console_output::Console_output(std::size_t most_bytes) : state(std::make_shared<State>())
{
#ifdef _WIN32
    start({standard_writer(standard_output), standard_writer(standard_error)}, {-1, -1}, most_bytes);
#else
    start({{}, {}}, {STDOUT_FILENO, STDERR_FILENO}, most_bytes);
#endif
}

Console_output::Console_output(Writer writer, std::size_t most_bytes) : state(std::make_shared<State>())
{
    start({std::move(writer)}, {-1}, most_bytes);
}

Console_output::Console_output(std::vector<Writer> writers, std::size_t most_bytes) : state(std::make_shared<State>())
{
    const std::vector<int> descriptors(writers.size(), -1);
    start(std::move(writers), descriptors, most_bytes);
}

void Console_output::start(std::vector<Writer> writers, const std::vector<int>& descriptors, std::size_t most_bytes)
{
    state->most_bytes = most_bytes;
    for (std::size_t at = 0; at < writers.size(); ++at) {
        Output_queue& output = state->outputs.emplace_back();
        output.writer = std::move(writers[at]);
        output.descriptor = descriptors[at];
        buffers.push_back(std::make_unique<Line_buffer>(*this, at));
        line_streams.push_back(std::make_unique<std::ostream>(buffers.back().get()));
    }
    writer_thread = std::thread(write_queued, state);
}

Console_output::~Console_output() { close(); }

void Console_output::write(std::string text, Channel channel)
{
    if (text.empty() || text.back() != '\n')
        text += '\n';
    {
        std::lock_guard guard(state->lock);
        Output_queue& output = state->outputs.at(channel);
        if (output.gone || state->closing)
            return;
        if (output.bytes + text.size() > state->most_bytes) {
            ++output.dropped_total;
            ++output.dropped_unsaid;
            return;
        }
        // Room again: the count goes where the gap is.
        output.say_left_out();
        output.bytes += text.size();
        output.texts.push_back(std::move(text));
    }
    state->work.notify_one();
}

std::ostream& Console_output::stream(Channel channel) { return *line_streams.at(channel); }

long Console_output::dropped(Channel channel) const
{
    std::lock_guard guard(state->lock);
    return state->outputs.at(channel).dropped_total;
}

void Console_output::close(std::chrono::milliseconds grace)
{
    if (!writer_thread.joinable())
        return;
    // A line a stream holds without its line feed goes out too.
    line_streams.clear();
    buffers.clear();
    bool written = false;
    {
        std::unique_lock guard(state->lock);
        state->closing = true;
        state->work.notify_one();
        written = state->idle.wait_for(guard, grace, [&] { return state->all_settled(); });
    }
    if (written)
        writer_thread.join();
    else
        writer_thread.detach();
}

}  // namespace hexmarch
