#pragma once
// The configuration file: one "key = value" a line, the keys of
// server_config.h; '#' starts a comment line; blank lines are skipped. A key
// given twice, a key that is not one, a line that is not "key = value" or a
// value the key refuses is a problem: "FILE:LINE: what is wrong". Any thread.

#include "server/server_config.h"

#include <optional>
#include <string>
#include <string_view>

namespace hexmarch {

// Sets config from text, read from the file called name (for the messages).
std::optional<std::string> apply_config_text(std::string_view text, const std::string& name, Server_config& config);

// The same from the file at path; a file that cannot be read is a problem
// too.
std::optional<std::string> read_config_file(const std::string& path, Server_config& config);

}  // namespace hexmarch
