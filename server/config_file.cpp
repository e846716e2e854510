/*
 * Reads settings line by line and applies each value to the config as soon as its line is
 * accepted. The first problem ends the reading, and the keys set before it stay set. Reading a
 * file only loads its whole text and passes it on with the path as the name for messages.
 */
#include "server/config_file.h"

#include "common/system.h"

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

namespace hexmarch {
namespace {

// Returns a view into text, not a copy. '\r' counts as blank, so a line ending in CRLF reads the
// same as one ending in LF.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<std::string> apply_config_text(std::string_view text, const std::string& name, Server_config& config)
{
    std::set<std::string_view> given;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack a newline; npos + 1 would wrap to 0 and start the text over,
        // hence the test.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // Only the first '=' splits: "a = b=c" gives the key "a" and the value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return where + "expected KEY = VALUE, found '" + std::string(line) + "'";
        const std::string_view key_name = trimmed(line.substr(0, equals));
        const Config_key* key = find_config_key(key_name);
        if (key == nullptr)
            return where + "unknown key '" + std::string(key_name) + "'";
        // Checked before the value is set, so a repeated key leaves the first value in place.
        if (!given.insert(key->name).second)
            return where + "'" + std::string(key->name) + "' is given twice";
        if (const auto problem = key->set(config, trimmed(line.substr(equals + 1))))
            return where + std::string(key->name) + ": " + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> read_config_file(const std::string& path, Server_config& config)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "cannot read the configuration file " + path + ": " + system_error_reason(errno);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return apply_config_text(text.str(), path, config);
}

}  // namespace hexmarch
