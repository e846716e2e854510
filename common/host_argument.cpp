/*
 * Sorts a host argument into usable or refused. Blank text is refused first; then text without
 * brackets passes through unchanged, and text that opens with one must be a whole bracketed IPv6
 * address. A refusal leaves host empty and fills problem, so a caller tests problem first.
 */
#include "common/host_argument.h"

namespace hexmarch {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Hexadecimal groups, colons and a dotted IPv4 tail, with an optional zone
// ("fe80::1%eth0"): near enough to tell an address from a name; the lookup
// judges the rest.
bool looks_like_ipv6(std::string_view text)
{
    // Without a '%' this is npos, and substr then takes the whole text as the address.
    const std::size_t zone = text.find('%');
    const std::string_view address = text.substr(0, zone);
    if (address.find(':') == std::string_view::npos)
        return false;
    for (char c : address)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return false;
    // A zone sign needs something after it: in "fe80::1%" it stands at 7 and the size is 8, so the
    // text is turned down.
    return zone == std::string_view::npos || zone + 1 < text.size();
}

Host_argument refused(std::string problem) { return {{}, std::move(problem)}; }

}  // namespace

Host_argument read_host_argument(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    if (first == text.size())
        return refused("the host is empty: name the server's computer, or leave the host out for this one");
    // The check above guarantees a first character. Leading blanks are not skipped: " [::1]"
    // starts with a space and is refused for its brackets.
    if (text.front() != '[') {
        if (text.find_first_of("[]") != std::string_view::npos)
            return refused("'" + std::string(text) + "' is no host: brackets go round a whole IPv6 address, as in [::1]");
        return {std::string(text), {}};
    }
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos)
        return refused("'" + std::string(text) + "' is no host: the bracket is not closed");
    if (close + 1 != text.size()) {
        if (text[close + 1] == ':')
            return refused("'" + std::string(text) + "': give the port with --port, not after the address");
        return refused("'" + std::string(text) + "' is no host: nothing may follow the closing bracket");
    }
    // For "[::1]" close is 4, so three characters from index 1 give "::1".
    const std::string_view inside = text.substr(1, close - 1);
    if (!looks_like_ipv6(inside))
        return refused("'" + std::string(text) + "' is no host: brackets go round an IPv6 address, as in [::1]");
    return {std::string(inside), {}};
}

}  // namespace hexmarch
