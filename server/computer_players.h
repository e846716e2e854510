#pragma once
// The computer players a host adds to the game (the console's "add-bot", the
// control panel's button): each a hexmarch-bot program, the one beside the
// server's own program, among the installed programs (seen from the console
// server's folder) or else the first on PATH, started through the
// platform layer (common/child_program.h) against this server's port on
// the loopback. A bot joins as any player does and leaves when the server
// says "shut-down"; those still running when this object goes are ended.
//
// Made by the program's main after the server has opened (it reads the
// port); used from the panel's thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace hexmarch {

class Computer_players {
public:
    virtual ~Computer_players() = default;
    // Starts a bot of the level (bot/levels.h) under the name, or under the
    // level's own name ("Easy", "Easy-2", ...) when the name is empty, which
    // name then holds. False with the reason, in a line, when it could not
    // be started.
    virtual bool add(int level, std::string& name, std::string& problem) = 0;
    // How many of those started are still running.
    virtual int running() = 0;
};

// program: the bot's path, or empty to look for hexmarch-bot.
std::unique_ptr<Computer_players> make_computer_players(std::int32_t port, std::string program = {});

}  // namespace hexmarch
