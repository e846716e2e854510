// Where the server cannot start programs yet: no computer players.
#include "server/computer_players.h"

namespace hexmarch {

std::unique_ptr<Computer_players> make_computer_players(std::int32_t, std::string) { return nullptr; }

}  // namespace hexmarch
