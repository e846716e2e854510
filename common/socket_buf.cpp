#include "common/exception.h"
#include "common/socket.h"
#include "common/socket_platform.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

namespace hexmarch {

namespace {

constexpr int longest_line = 255;  // line_buffer keeps room for the zero

// The local time as the locale's default time format writes it.
std::string trace_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%X", &local);
    return std::string(text, length);
}

}  // namespace

Socket_buf::Socket_buf()
{
    // Nothing is open yet; a stray read or write must fail, not reach
    // descriptor 0.
    listen_handle = platform::invalid_handle;
    conn_handle = platform::invalid_handle;
    empty_get_area();
}

Socket_buf::~Socket_buf() = default;

void Socket_buf::empty_get_area()
{
    line_buffer[0] = '\0';
    setg(line_buffer, line_buffer, line_buffer);
}

void Socket_buf::start_trace(const std::string& file_name)
{
    if (trace.is_open())
        trace.close();
    trace.clear();
    trace.open(file_name, std::ios::out | std::ios::app);
    trace_on = trace.is_open();
}

long Socket_buf::send_some(const char* data, long count)
{
    if (!write_deadline_set)
        return platform::transmit(conn_handle, data, count);
    for (;;) {
        // The common case, room in the buffer, is this one call.
        const long sent = platform::transmit_without_waiting(conn_handle, data, count);
        if (sent >= 0 || !platform::would_block(platform::last_error()))
            return sent;
        const auto left = write_deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            platform::set_last_error(platform::timed_out);
            return -1;
        }
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int wait_ms = static_cast<int>(std::min<decltype(left_ms)>(left_ms, INT_MAX));
        // Ready, timed out or interrupted: the next send tells which. An
        // error on the connection shows as readiness and fails that send.
        if (platform::wait_for(conn_handle, POLLOUT, wait_ms) < 0 && !platform::interrupted(platform::last_error()))
            return -1;
    }
}

// The report is traced before the throw; the stream operator that asked
// for the characters catches the exception and sets the stream bad.
#define HEXMARCH_BUF_FAIL(message)                         \
    do {                                                   \
        platform::note_socket_error();                     \
        Sock_exception error(message);                     \
        error.module = __FILE__;                           \
        error.line = __LINE__;                             \
        if (trace_on)                                      \
            trace << trace_stamp() << ' ' << error.report() << std::flush; \
        throw error;                                       \
    } while (false)

Socket_buf::int_type Socket_buf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());

    // One byte per call: a binary block may follow the line, and it must
    // stay on the connection.
    int stored = 0;
    while (stored < longest_line) {
        char byte;
        if (platform::receive(conn_handle, &byte, 1) != 1)
            HEXMARCH_BUF_FAIL("Error reading data from socket");
        if (byte == '\r')
            continue;
        line_buffer[stored++] = byte;
        if (byte == '\n')
            break;
    }
    line_buffer[stored] = '\0';
    setg(line_buffer, line_buffer, line_buffer + stored);

    if (trace_on) {
        trace << trace_stamp() << " R: ";
        trace.write(line_buffer, stored);
        trace.flush();
    }
    return traits_type::to_int_type(line_buffer[0]);
}

std::streamsize Socket_buf::xsputn(const char* data, std::streamsize count)
{
    if (trace_on) {
        trace << trace_stamp() << " W: ";
        trace.write(data, count);
        trace << '\n' << std::flush;
    }
    const char* rest = data;
    std::streamsize left = count;
    while (left > 0) {
        const long sent = send_some(rest, static_cast<long>(left));
        if (sent <= 0)
            HEXMARCH_BUF_FAIL("Cannot write to socket");
        rest += sent;
        left -= sent;
    }
    return count;
}

Socket_buf::int_type Socket_buf::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);

    const char byte = traits_type::to_char_type(character);
    if (trace_on) {
        trace << trace_stamp() << " C: " << std::flush;
        trace << byte << '\n';
    }
    if (send_some(&byte, 1) != 1)
        return traits_type::eof();
    return character;
}

}  // namespace hexmarch
