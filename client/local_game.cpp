/*
 * Runs a server and computer players as child programs and brings them to a started game. The
 * constructor starts the server and hands it the options; after that each poll() reads the
 * children's output, looks for failures and moves the stage by one step at most. The order is
 * fixed: poll() reports join once the port listens, the caller answers with joined(), which starts
 * the computer players, and a later poll() writes "start" when enough players are counted.
 */
#include "client/local_game.h"

#include "common/exception.h"
#include "common/loopback_port.h"

#include <charconv>

namespace hexmarch {
namespace {

std::string required_program(const char* name)
{
    const std::string path = find_program(name);
    if (path.empty())
        throw Exception(std::string("Cannot find ") + name + " beside this program or on PATH");
    return path;
}

// The number in the server's "players N".
bool player_count(const std::string& line, int& count)
{
    constexpr std::string_view word = "players ";
    // Other lines leave count as it was, so poll() can pass all the server's output through here.
    if (!line.starts_with(word))
        return false;
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data() + word.size(), end, count);
    return error == std::errc() && stop == end;
}

}  // namespace

std::vector<std::string> server_arguments(const std::string& server_path, std::int32_t port, int speed)
{
    return {server_path, "--console", "--port", std::to_string(port), "--speed", std::to_string(speed)};
}

std::vector<std::string> computer_arguments(const std::string& bot_path, const Local_game_setup& setup, int opponent,
                                            std::int32_t port)
{
    // Neither index is checked here: level must lie within computer_levels and opponent within
    // computer_names.
    return {bot_path,     "--level", computer_levels[static_cast<std::size_t>(setup.level)].argument,
            "--name",     computer_names[static_cast<std::size_t>(opponent)],
            "--port",     std::to_string(port),
            "127.0.0.1"};
}

std::string console_option_lines(const Local_game_setup& setup)
{
    std::string lines;
    // Switches that are off are written too, so the outcome does not hang on the server's own
    // defaults.
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        lines += std::string(game_switches[i].console_word) + (setup.switches[i] ? " on\n" : " off\n");
    return lines + "bases " + std::to_string(setup.bases) + "\n";
}

Local_game::Local_game(const Local_game_setup& setup) : chosen(setup)
{
    // Both programs are looked up before anything starts, so a missing one throws with no child to
    // end.
    const std::string server_path = required_program(server_program_name);
    computer_path = required_program(computer_program_name);
    const auto port = free_loopback_port();
    if (!port)
        throw Exception("This computer has no free port for a game");
    game_port = *port;
    server = std::make_unique<Child_program>(server_path, server_arguments(server_path, game_port, chosen.speed));
    server->write_input(console_option_lines(chosen));
    began = std::chrono::steady_clock::now();
}

Local_game::~Local_game()
{
    // The server first: its players end when it does.
    if (server)
        server->end(std::chrono::milliseconds(1000));
    for (auto& computer : computers)
        computer->end(std::chrono::milliseconds(1000));
}

Local_game::Event Local_game::fail(const std::string& text)
{
    stage = Stage::failed;
    failure_text = text;
    return Event::failed;
}

bool Local_game::serving()
{
    return server && server->running();
}

Local_game::Event Local_game::poll()
{
    // A failure is reported once; later polls stay quiet while failure() keeps the text.
    if (stage == Stage::failed)
        return Event::none;
    for (const std::string& line : server->output_lines())
        player_count(line, players);
    // Read so that a talkative player never fills its pipe and stalls.
    for (auto& computer : computers)
        computer->output_lines();
    if (!server->running()) {
        // Once the game runs, the server's end is no failure here; serving() tells of it.
        if (stage == Stage::running)
            return Event::none;
        std::string errors = server->error_output();
        while (!errors.empty() && errors.back() == '\n')
            errors.pop_back();
        return fail("The game's server ended" + (errors.empty() ? std::string(".") : ":\n" + errors));
    }
    if (stage == Stage::running)
        return Event::none;
    // Checked only before the game runs, so a computer player that ends later does not fail it.
    for (std::size_t i = 0; i < computers.size(); ++i)
        if (!computers[i]->running())
            return fail(std::string("The computer player ") + computer_names[i] + " ended before the game began:\n" +
                        computers[i]->error_output());
    // One limit covers the server's start, the window's join and the computer players together.
    if (std::chrono::steady_clock::now() - began > start_limit)
        return fail("The players did not all join the game within " +
                    std::to_string(std::chrono::seconds(start_limit).count()) + " seconds.");
    switch (stage) {
    case Stage::server_starting:
        if (!loopback_port_listening(game_port))
            return Event::none;
        // Moving on before returning makes join come only once; poll() then waits for joined().
        stage = Stage::joining;
        return Event::join;
    case Stage::players_joining:
        // The one added is the window's own player: 3 opponents need a count of 4.
        if (players < chosen.opponents + 1)
            return Event::none;
        server->write_input("start\n");
        stage = Stage::running;
        return Event::started;
    default:
        return Event::none;
    }
}

void Local_game::joined()
{
    // A second call must not start the computer players again.
    if (stage != Stage::joining)
        return;
    for (int opponent = 0; opponent < chosen.opponents; ++opponent)
        computers.push_back(std::make_unique<Child_program>(
            computer_path, computer_arguments(computer_path, chosen, opponent, game_port)));
    stage = Stage::players_joining;
}

bool Local_game::new_game()
{
    if (stage != Stage::running || !serving())
        return false;
    // "stop" complains on a stopped server, harmlessly.
    return server->write_input("stop\nstart\n");
}

}  // namespace hexmarch
