// A plain TCP probe for checking the test network itself, independent of the
// game's own connection code:
//
//   probe listen PORT SECONDS        prints "listening", then "peer ADDRESS"
//                                    for each connection; ends after SECONDS
//   probe connect HOST PORT LIMIT_MS prints "connected ADDRESS MS" (the
//                                    handshake's time) or "failed REASON"
//
// The listener takes both families on one socket, as the server does.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

std::string address_text(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

int listen_on(int port, int seconds)
{
    const int handle = socket(AF_INET6, SOCK_STREAM, 0);
    const int off = 0, on = 1;
    // Must come before bind; with the option off, the IPv6 wildcard address takes IPv4 connections
    // too.
    setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(handle, 16) != 0) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("listening\n");
    // Into a pipe stdout is buffered in full, so without the flush a waiting reader would see
    // nothing until the probe ends.
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Waiting at most 100 ms at a time lets the loop look at the deadline even when nobody
        // connects.
        pollfd wait{handle, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int accepted = accept(handle, reinterpret_cast<sockaddr*>(&peer), &length);
        if (accepted < 0)
            continue;
        std::printf("peer %s\n", address_text(reinterpret_cast<sockaddr*>(&peer)).c_str());
        std::fflush(stdout);
        close(accepted);
    }
    return 0;
}

int connect_to(const char* host, const char* port, int limit_ms)
{
    // The family stays unspecified, so the lookup may give both IPv4 and IPv6 addresses; they are
    // tried in the order returned until one connects.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host, port, &hints, &found); code != 0) {
        std::printf("failed %s\n", gai_strerror(code));
        return 1;
    }
    std::string reason = "no address";
    for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const int handle = socket(at->ai_family, SOCK_STREAM, 0);
        // A blocking connect would wait for the system's own timeout; this way poll can hold it to
        // limit_ms.
        fcntl(handle, F_SETFL, O_NONBLOCK);
        const auto start = std::chrono::steady_clock::now();
        int error = 0;
        if (connect(handle, at->ai_addr, at->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd wait{handle, POLLOUT, 0};
                // The limit counts for each address afresh: with 500 ms and two silent addresses
                // the probe takes about a second.
                if (poll(&wait, 1, limit_ms) <= 0) {
                    error = ETIMEDOUT;
                } else {
                    socklen_t length = sizeof error;
                    // A refused handshake also ends the poll, so only SO_ERROR tells the outcome;
                    // it replaces EINPROGRESS with 0 on success.
                    getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length);
                }
            }
        }
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        close(handle);
        if (error == 0) {
            std::printf("connected %s %.1f\n", address_text(at->ai_addr).c_str(), took.count());
            freeaddrinfo(found);
            return 0;
        }
        // Only the last address's failure is reported in the end.
        reason = std::strerror(error);
    }
    freeaddrinfo(found);
    std::printf("failed %s\n", reason.c_str());
    return 1;
}

}  // namespace

// Exit status is 0 on success, 1 when listening or connecting failed, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "listen" && argc == 4)
        return listen_on(std::atoi(argv[2]), std::atoi(argv[3]));
    if (what == "connect" && argc == 5)
        return connect_to(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: probe listen PORT SECONDS | probe connect HOST PORT LIMIT_MS\n");
    return 2;
}
