/*
 * Forms log lines and sends each to one of two places. write puts the time on a text through
 * log_line and hands the line to the file if open_file has opened one, else to the errors sink;
 * one lock covers both the opening and the output. peer_report and split_peer_report carry a peer
 * inside a plain string and take it out again.
 */
#include "server/server_log.h"

#include "common/system.h"

#include <cerrno>

namespace hexmarch {

// For game "2", no peer and the text "a\r\n\nb\n", the time is followed by " game 2: a; b".
std::string log_line(const std::string& time, std::string_view game, std::string_view peer, std::string_view text)
{
    std::string line = time;
    if (!game.empty())
        line.append(" game ").append(game);
    if (!peer.empty())
        line.append(" peer ").append(peer);
    line += ':';
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // Empty lines of the text are left out; the others are joined by "; ".
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view part = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        if (part.empty())
            continue;
        line.append(first ? " " : "; ").append(part);
        first = false;
    }
    return line;
}

std::string peer_report(std::string_view peer, std::string_view text)
{
    return "peer " + std::string(peer) + ": " + std::string(text);
}

std::pair<std::string_view, std::string_view> split_peer_report(std::string_view report)
{
    constexpr std::string_view mark = "peer ";
    const auto end = report.find(": ");
    // A blank before the first ": " means the words only happen to start with "peer ", as in "peer
    // list full: 6", so the report is returned whole. The colons of an address and port have no
    // blank after them and do not end the peer. Both results point into report, which must outlive
    // them.
    if (!report.starts_with(mark) || end == std::string_view::npos || report.substr(0, end).find(' ', mark.size()) != std::string_view::npos)
        return {{}, report};
    return {report.substr(mark.size(), end - mark.size()), report.substr(end + 2)};
}

Server_log::Server_log(Sink errors) : errors(std::move(errors)) {}

std::optional<std::string> Server_log::open_file(const std::string& path)
{
    std::lock_guard guard(lock);
    file.open(path, std::ios::app | std::ios::binary);
    if (!file) {
        return "cannot open the log file " + path + ": " + system_error_reason(errno);
    }
    return std::nullopt;
}

void Server_log::write(std::string_view game, std::string_view peer, std::string_view text)
{
    std::string line = log_line(utc_time_text(std::chrono::system_clock::now()), game, peer, text);
    // Held while the sink runs too, so a sink must not write to this log itself.
    std::lock_guard guard(lock);
    if (file.is_open())
        file << line << '\n' << std::flush;
    else
        errors(std::move(line));
}

}  // namespace hexmarch
