/*
 * Keeps a map from address text to the time its ban ends, guarded by one lock, and mirrors it to a
 * file. Addresses pass through canonical both when stored and when looked up, so that different
 * spellings meet on one key. ban and unban change the map and then write it out whole, while load
 * replaces it from the file. Expired bans are swept from memory by load, ban, unban and entries;
 * the file loses them at the next save.
 */
#include "server/ban_list.h"

#include "common/system.h"

#include <asio/ip/address.hpp>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hexmarch {
namespace {

// Drops the fraction of a second, so a ban read back may end up to a second sooner than it would
// have in memory.
long long seconds_of(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

Ban_list::Ban_list(std::string file, Clock clock) : file(std::move(file)), clock(std::move(clock)) {}

std::optional<std::string> Ban_list::canonical(std::string_view text)
{
    std::error_code error;
    auto address = asio::ip::make_address(std::string(text), error);
    if (error)
        return std::nullopt;
    // Without this a ban on a plain IPv4 address would miss the same peer reported in its
    // IPv6-mapped form.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

std::optional<std::string> Ban_list::load()
{
    if (file.empty())
        return std::nullopt;
    std::ifstream in(file);
    if (!in) {
        if (errno == ENOENT)
            return std::nullopt;
        return "cannot read the bans file " + file + ": " + system_error_reason(errno);
    }
    // Filled apart from bans, so that a bad line leaves the list in force untouched. Of two lines
    // for one address the later wins.
    std::map<std::string, Until> read;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        std::string address, until, extra;
        fields >> address >> until >> extra;
        const auto kept = canonical(address);
        long long seconds = 0;
        const auto [end, problem] = std::from_chars(until.data(), until.data() + until.size(), seconds);
        // The number must use up the whole field: 90x stops at the x and is refused.
        const bool number_until = problem == std::errc() && end == until.data() + until.size() && !until.empty();
        if (!kept || !extra.empty() || (until != "never" && !number_until))
            return file + ":" + std::to_string(number) + ": expected ADDRESS UNTIL, found '" + line + "'";
        read[*kept] = until == "never" ? Until() : Until(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
    }
    std::lock_guard guard(lock);
    bans = std::move(read);
    forget_expired();
    return std::nullopt;
}

std::optional<std::string> Ban_list::ban(std::string_view address, std::optional<long> minutes)
{
    const auto kept = canonical(address);
    if (!kept)
        return "'" + std::string(address) + "' is not an IP address";
    std::lock_guard guard(lock);
    forget_expired();
    // Replaces an earlier ban even when that one was longer: 10 minutes given over a ban for good
    // leaves 10 minutes.
    bans[*kept] = minutes ? Until(clock() + std::chrono::minutes(*minutes)) : Until();
    return save();
}

std::optional<std::string> Ban_list::unban(std::string_view address)
{
    const auto kept = canonical(address);
    std::lock_guard guard(lock);
    forget_expired();
    if (!kept || bans.erase(*kept) == 0)
        return std::string(address) + " is not banned";
    return save();
}

bool Ban_list::banned(std::string_view address)
{
    const auto kept = canonical(address);
    if (!kept)
        return false;
    std::lock_guard guard(lock);
    const auto found = bans.find(*kept);
    // Nothing is swept on this path, so an expired entry may still be found and its time must be
    // compared.
    return found != bans.end() && (!found->second || *found->second > clock());
}

std::vector<Ban_list::Entry> Ban_list::entries()
{
    std::lock_guard guard(lock);
    forget_expired();
    std::vector<Entry> list;
    for (const auto& [address, until] : bans)
        list.push_back({address, until});
    return list;
}

void Ban_list::forget_expired()
{
    const auto now = clock();
    std::erase_if(bans, [&](const auto& entry) { return entry.second && *entry.second <= now; });
}

std::optional<std::string> Ban_list::save()
{
    if (file.empty())
        return std::nullopt;
    const std::string written = file + ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << "# Bans of the Hexmarch server: ADDRESS UNTIL (seconds since 1970, or never).\n";
        for (const auto& [address, until] : bans)
            out << address << ' ' << (until ? std::to_string(seconds_of(*until)) : std::string("never")) << '\n';
        // Flushed before the check, so that a failed write shows while the old file is still in
        // place.
        out.flush();
        if (!out)
            return "cannot write the bans file " + written + ": " + system_error_reason(errno);
    }
    std::error_code error;
    std::filesystem::rename(written, file, error);
    if (error)
        return "cannot write the bans file " + file + ": " + error.message();
    return std::nullopt;
}

}  // namespace hexmarch
