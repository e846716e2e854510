#include "common/exception.h"
#include "common/socket.h"

#include <cerrno>
#include <cstring>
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
    empty_get_area();
    setp(put_buffer, put_buffer + sizeof put_buffer);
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

// The report is traced where the failure is found; the stream operator that
// asked for the characters sees the failure and sets the stream bad.
#define HEXMARCH_BUF_FAILURE(message) traced_failure(message, __FILE__, __LINE__)

Sock_exception Socket_buf::traced_failure(const char* message, const char* module, int line)
{
    Sock_exception error(message);
    error.module = module;
    error.line = line;
    if (trace_on)
        trace << trace_stamp() << ' ' << error.report() << std::flush;
    return error;
}

Socket_buf::int_type Socket_buf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());

    int stored = 0;
    // Thrown: the stream catches it and goes bad; never end of file.
    if (!connection.read_line(line_buffer, longest_line, stored))
        throw HEXMARCH_BUF_FAILURE("Error reading data from socket");
    line_buffer[stored] = '\0';
    setg(line_buffer, line_buffer, line_buffer + stored);

    if (trace_on) {
        trace << trace_stamp() << " R: ";
        trace.write(line_buffer, stored);
        trace.flush();
    }
    return traits_type::to_int_type(line_buffer[0]);
}

bool Socket_buf::send(const char* data, std::streamsize count)
{
    if (count <= 0)
        return true;
    if (trace_on) {
        trace << trace_stamp() << " W: ";
        trace.write(data, count);
        trace << '\n' << std::flush;
    }
    if (connection.write_all(data, static_cast<std::size_t>(count)))
        return true;
    (void)HEXMARCH_BUF_FAILURE("Cannot write to socket");
    return false;
}

bool Socket_buf::send_pending()
{
    const std::streamsize pending = pptr() - pbase();
    setp(put_buffer, put_buffer + sizeof put_buffer);
    return send(put_buffer, pending);
}

std::streamsize Socket_buf::xsputn(const char* data, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // Too long to gather: what is gathered goes first, then the block itself.
    if (!send_pending() || !send(data, count))
        return 0;
    return count;
}

Socket_buf::int_type Socket_buf::overflow(int_type character)
{
    if (!send_pending())
        return traits_type::eof();
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}

int Socket_buf::sync() { return send_pending() ? 0 : -1; }

}  // namespace hexmarch
