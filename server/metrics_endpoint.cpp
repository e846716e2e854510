/*
 * Answers HTTP requests for the metrics page on an Asio loop. open binds the port and starts a
 * chain of accepts in which each handler asks for the next; an accepted socket goes to a Session,
 * which reads one request head, writes one answer and closes. Pending handlers hold the Session
 * alive, and it shares the page, limits and session count with the endpoint, so it can finish
 * after the endpoint is gone. The count is a plain int, which relies on everything running on one
 * thread.
 */
#include "server/metrics_endpoint.h"

#include "server/metrics.h"

#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <string_view>

namespace hexmarch {

struct Metrics_endpoint::Session : std::enable_shared_from_this<Session> {
    // The parameters are moved from first, so later initialisers go through this-> to reach the
    // members. limits refers into shared, which must therefore be declared before it.
    Session(asio::ip::tcp::socket socket, std::shared_ptr<Shared> shared)
        : socket(std::move(socket)), deadline(this->socket.get_executor()), shared(std::move(shared)),
          limits(this->shared->limits)
    {
        ++this->shared->sessions;
    }
    // Runs when the last handler lets go of the session, which frees its place under the
    // connection limit.
    ~Session() { --shared->sessions; }

    void start()
    {
        // One timer covers the whole head, so a peer sending a byte at a time gains no extra time.
        // If it fires, finish closes the socket and the pending read ends with an error.
        deadline.expires_after(limits.read_deadline);
        deadline.async_wait([self = shared_from_this()](const std::error_code& error) {
            if (!error)
                self->finish();
        });
        asio::async_read_until(socket, asio::dynamic_buffer(request, limits.request_bytes), "\r\n\r\n",
                               [self = shared_from_this()](const std::error_code& error, std::size_t) {
                                   self->deadline.cancel();
                                   // not_found means the buffer reached request_bytes without a
                                   // blank line.
                                   if (error == asio::error::not_found)
                                       self->answer("431 Request Header Fields Too Large", "", "");
                                   else if (!error)
                                       self->answer_request();
                                   else
                                       self->finish();
                               });
    }

    void answer_request()
    {
        const std::string_view head(request);
        const std::string_view line = head.substr(0, head.find("\r\n"));
        const auto space = line.find(' ');
        // Without a first space, space + 1 wraps to 0 and this search is harmless; the test below
        // rejects the line before either position is used.
        const auto second = line.find(' ', space + 1);
        if (space == std::string_view::npos || second == std::string_view::npos || !line.substr(second + 1).starts_with("HTTP/1.")) {
            answer("400 Bad Request", "", "");
            return;
        }
        const std::string_view method = line.substr(0, space);
        std::string_view target = line.substr(space + 1, second - space - 1);
        // "/metrics?x=1" becomes "/metrics"; with no '?', find gives npos and the whole target
        // stays.
        target = target.substr(0, target.find('?'));
        // The path is judged before the method, so a POST to an unknown path gets 404, not 405.
        if (target != Metrics_endpoint::path)
            answer("404 Not Found", "", "");
        else if (method != "GET" && method != "HEAD")
            answer("405 Method Not Allowed", "Allow: GET, HEAD\r\n", "");
        else
            answer("200 OK", std::string("Content-Type: ") + prometheus_content_type + "\r\n", shared->page(), method == "HEAD");
    }

    void answer(const std::string& status, const std::string& headers, const std::string& body, bool head_only = false)
    {
        // Kept in a member because async_write only refers to the bytes until it completes. The
        // length counts the body even for HEAD, which must announce what GET would send.
        reply = "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n";
        if (!head_only)
            reply += body;
        // The whole answer has the read deadline too: a peer that stops
        // reading cannot keep the connection.
        deadline.expires_after(limits.read_deadline);
        deadline.async_wait([self = shared_from_this()](const std::error_code& error) {
            if (!error)
                self->finish();
        });
        asio::async_write(socket, asio::buffer(reply), [self = shared_from_this()](const std::error_code&, std::size_t) {
            self->deadline.cancel();
            self->finish();
        });
    }

    // Can run twice, from the timer and then from the operation it cut short; the second pass only
    // meets errors that are ignored.
    void finish()
    {
        std::error_code ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    asio::ip::tcp::socket socket;
    asio::steady_timer deadline;
    std::shared_ptr<Shared> shared;
    const Http_limits& limits;
    std::string request;
    std::string reply;
};

Metrics_endpoint::Metrics_endpoint(asio::io_context& loop, Page page, Http_limits limits)
    : acceptor(loop), accept_retry(loop), shared(std::make_shared<Shared>(Shared{std::move(page), limits}))
{
}

Metrics_endpoint::~Metrics_endpoint() { close(); }

std::optional<std::string> Metrics_endpoint::open(const Listen_address& address)
{
    // Each step runs only if those before it succeeded, so the first error is the one reported.
    // The host must be a numeric address, as make_address looks up no names.
    std::error_code error;
    const auto ip = asio::ip::make_address(address.host, error);
    const asio::ip::tcp::endpoint where(ip, static_cast<unsigned short>(address.port));
    if (!error)
        acceptor.open(where.protocol(), error);
    if (!error)
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        acceptor.bind(where, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        std::error_code ignored;
        acceptor.close(ignored);
        return "cannot serve metrics at " + address.host + ":" + std::to_string(address.port) + ": " + error.message();
    }
    accept_next();
    return std::nullopt;
}

int Metrics_endpoint::port() const
{
    std::error_code error;
    const auto where = acceptor.local_endpoint(error);
    return error ? 0 : where.port();
}

void Metrics_endpoint::close()
{
    // The pending accept ends with operation_aborted. An accept already completed but not yet
    // handled carries no error, which is why the handler also checks is_open.
    std::error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
}

void Metrics_endpoint::accept_next()
{
    acceptor.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (error) {
            // Out of descriptors, say: try again in a while, not at once.
            accept_retry.expires_after(std::chrono::milliseconds(100));
            accept_retry.async_wait([this](const std::error_code& waited) {
                if (!waited)
                    accept_next();
            });
            return;
        }
        // Checked before the new session counts itself: with a limit of 16, the sixteenth finds 15
        // and is served, the seventeenth finds 16 and is closed.
        if (shared->sessions >= shared->limits.connections) {
            std::error_code ignored;
            socket.close(ignored);
        } else {
            // start needs a shared_ptr owner for shared_from_this; this one is temporary, and the
            // handlers take over.
            std::make_shared<Session>(std::move(socket), shared)->start();
        }
        accept_next();
    });
}

}  // namespace hexmarch
