#include "server/computer_players.h"

#include "bot/levels.h"
#include "common/child_program.h"
#include "common/exception.h"
#include "common/program_exec.h"

#include <array>
#include <vector>

namespace hexmarch {
namespace {

constexpr const char* bot_program = "hexmarch-bot";
// A bot given "shut-down" leaves at once; one that has not, is ended.
constexpr auto leave_grace = std::chrono::milliseconds(2000);

// Beside the server's program; from the console server's folder among the
// installed programs (not on Windows, where they are one folder); else on PATH.
std::string installed_bot()
{
#ifdef HEXMARCH_PROGRAMS_FROM_HELPERS
    const std::string folder = own_program_folder();
    const std::string beside = first_executable(
        {folder + "/" + bot_program, folder + "/" HEXMARCH_PROGRAMS_FROM_HELPERS "/" + bot_program});
    if (!beside.empty())
        return beside;
#endif
    return find_program(bot_program);
}

class Started_bots : public Computer_players {
public:
    Started_bots(std::int32_t port, std::string program) : port(port), program(std::move(program)) {}

    ~Started_bots() override
    {
        for (auto& bot : bots)
            bot->end(leave_grace);
    }

    bool add(int level, std::string& name, std::string& problem) override
    {
        const std::string path = program.empty() ? installed_bot() : program;
        if (path.empty()) {
            problem = std::string("cannot find ") + bot_program + " beside the server or on PATH";
            return false;
        }
        if (name.empty())
            name = bot_name(level, ++added[level - lowest_level]);
        try {
            bots.push_back(std::make_unique<Child_program>(
                path, std::vector<std::string>{path, "--level", std::to_string(level), "--name", name, "--port",
                                               std::to_string(port), "127.0.0.1"}));
        } catch (const Exception& error) {
            problem = error.message;
            while (!problem.empty() && (problem.back() == '\n' || problem.back() == '\r'))
                problem.pop_back();
            return false;
        }
        return true;
    }

    int running() override
    {
        int count = 0;
        for (auto& bot : bots) {
            // Their complaints go nowhere but are read, so that no pipe fills.
            bot->error_output();
            bot->output_lines();
            count += bot->running() ? 1 : 0;
        }
        return count;
    }

private:
    std::int32_t port;
    std::string program;
    std::array<int, highest_level - lowest_level + 1> added{};
    std::vector<std::unique_ptr<Child_program>> bots;
};

}  // namespace

std::unique_ptr<Computer_players> make_computer_players(std::int32_t port, std::string program)
{
    return std::make_unique<Started_bots>(port, std::move(program));
}

}  // namespace hexmarch
