#pragma once
// The addresses the operator has banned, each until a time or for good,
// kept in a file (when there is one) so that they hold across restarts: the
// listener refuses a banned address at accept. One line a ban in the file,
// "ADDRESS UNTIL" with UNTIL in seconds since 1970 or "never"; the file is
// written whole to a new file that then takes the old one's place, so that a
// crash leaves the old list or the new, never half of one.
//
// The console's thread bans and unbans, the network loop asks; a small lock
// keeps the list whole between them.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch {

class Ban_list {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Until = std::optional<std::chrono::system_clock::time_point>;  // none: for good

    // file empty: bans last while the server runs.
    explicit Ban_list(std::string file = {}, Clock clock = std::chrono::system_clock::now);

    // Reads the file; a file not there yet is an empty list. The problem (a
    // line that is not a ban, a file that cannot be read) names file and line.
    std::optional<std::string> load();

    // Bans address (an IP address, as written) for minutes, or for good;
    // the problem when the address is not one or the file cannot be written
    // (the ban holds while the server runs even then).
    std::optional<std::string> ban(std::string_view address, std::optional<long> minutes);
    // The problem when the address is not banned.
    std::optional<std::string> unban(std::string_view address);

    // True while address (as the system wrote it for a peer) is banned.
    bool banned(std::string_view address);

    struct Entry {
        std::string address;
        Until until;
    };
    // The bans in force, by address.
    std::vector<Entry> entries();

    // An address as the list keeps it (IPv4 in IPv6 clothing as IPv4); none
    // when text is not an IP address.
    static std::optional<std::string> canonical(std::string_view text);

private:
    // Under the lock.
    void forget_expired();
    std::optional<std::string> save();

    std::string file;
    Clock clock;
    std::mutex lock;
    std::map<std::string, Until> bans;
};

}  // namespace hexmarch
