#pragma once

#include <string>

namespace hexmarch {

// This machine's name as "connect" announces it: one word of at most 15
// characters (white space becomes '-'); "localhost" when the system has none.
std::string computer_name();

// The same rule applied to a given name (what computer_name uses).
std::string announced_name(const std::string& system_name);

}  // namespace hexmarch
