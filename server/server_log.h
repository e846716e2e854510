#pragma once
// The console server's log: one line for each thing worth an operator's
// look, "TIME game G peer ADDRESS: text" (TIME in UTC, "peer ADDRESS" only
// when a peer was the cause), appended to a file or written to standard
// error, which the journal keeps under the service manager. Peer faults
// reach it through the server's report limiter, so a stranger cannot flood
// it. Owned by the console's main; any thread, each line written whole.

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hexmarch {

// One line of the log for text, without its line feed; the text's own line
// breaks become "; " so that each entry stays one line.
std::string log_line(const std::string& time, std::string_view game, std::string_view peer, std::string_view text);

// A report that a peer caused, as the server's report paths carry it:
// "peer ADDRESS: text"; the log puts the peer in its place on the line.
std::string peer_report(std::string_view peer, std::string_view text);
// The peer and the text of such a report; an empty peer for any other.
std::pair<std::string_view, std::string_view> split_peer_report(std::string_view report);

class Server_log {
public:
    // Lines without a file go to errors, one call each, without a line feed.
    using Sink = std::function<void(std::string line)>;
    explicit Server_log(Sink errors);
    Server_log(const Server_log&) = delete;
    Server_log& operator=(const Server_log&) = delete;

    // From now on lines go to the end of the file at path; the problem when
    // it cannot be opened.
    std::optional<std::string> open_file(const std::string& path);

    void write(std::string_view game, std::string_view peer, std::string_view text);

private:
    std::mutex lock;
    Sink errors;
    std::ofstream file;
};

}  // namespace hexmarch
