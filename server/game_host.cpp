/*
 * Keeps the table of numbered games on one server and decides how connections get into them.
 * list_answer gives a client the games and a nonce, admit takes that nonce back inside a proof and
 * answers with the game to move to, and open_for_player adds a game through the same open_locked
 * that the operator's calls use. The table, the nonces and the closed flag share games_lock.
 * Shared pointers are copied or moved out of the table, so that a game can be started, closed or
 * handed a connection after the lock is let go. A timer on the first game's loop removes games
 * left empty, and close ends the first game last because the others run on its loop.
 */
#include "server/game_host.h"

#include "protocol/sha256.h"
#include "server/client_handler.h"

#include <asio/post.hpp>

#include <algorithm>
#include <random>

namespace hexmarch {
namespace {

// A nonce is good for one proof within this, and at most this many wait.
constexpr auto nonce_life = std::chrono::seconds(60);
constexpr std::size_t most_nonces = 1024;

// The values go in by position, in an order that differs from Game_options' own, so a new option
// has to be put at the matching place here.
protocol::Table_options table_options(const Game_options& options, int speed)
{
    return {options.bases,      options.explore,     options.attrition,          options.disrupt,
            options.hide_enemy_vectors, options.group_bases, options.time_limit_minutes, speed};
}

// Checks what a client sent before a game is built from it: 0 bases or 1441 minutes gives none,
// while 0 minutes is accepted and means no limit. Speed is checked too but has no place in
// Game_options, so open_for_player takes it from the request.
std::optional<Game_options> game_options(const protocol::Table_options& table)
{
    if (table.bases < min_bases || table.bases > max_bases || table.time_limit_minutes < 0 ||
        table.time_limit_minutes > most_time_limit_minutes || table.speed < 1 || table.speed > fastest_speed)
        return std::nullopt;
    Game_options options;
    options.bases = table.bases;
    options.explore = table.explore;
    options.attrition = table.attrition;
    options.disrupt = table.disrupt;
    options.hide_enemy_vectors = table.hide_enemy_vectors;
    options.group_bases = table.group_bases;
    options.time_limit_minutes = table.time_limit_minutes;
    return options;
}

}  // namespace

Host_settings host_settings_from(const Server_config& config)
{
    Host_settings settings;
    settings.games = config.games;
    // The limit is raised to hold the games of the start: 20 games with a limit of 16 gives 20.
    settings.most_games = std::max(config.most_games, config.games);
    settings.idle_close_ms = config.idle_close_seconds * 1000;
    settings.password = config.password;
    return settings;
}

Game_host::Game_host(Server_settings first_settings, Host_settings host_settings, Game_options options)
    : game_settings(std::move(first_settings)), settings(std::move(host_settings)), start_options(options)
{
    // The first game has to exist before the pointers below can be taken from it. open_locked
    // copies them into every further game's settings, so the first game must outlive the others.
    first_game = std::make_shared<Server>(game_settings);
    first_game->host = this;
    // Every game counts into the first's figures and keeps its bans.
    game_settings.metrics = &first_game->figures();
    game_settings.bans = &first_game->ban_list();
    // Cleared so that the copies made for further games carry no address; the first game's
    // endpoint serves them all.
    game_settings.metrics_address.reset();
    // The first game enters the table directly, not through open_locked, which is why next_number
    // begins at 2.
    games[1] = Hosted_game{first_game, protocol::default_game_name(1), settings.password, options, game_settings.speed,
                           true, {}};
}

Game_host::~Game_host() { close(); }

bool Game_host::open(Server_view& first_view)
{
    if (!first_game->open(first_view))
        return false;
    open_further();
    return true;
}

void Game_host::open_further()
{
    {
        std::lock_guard guard(games_lock);
        // Counts from 2 because the constructor put game 1 in the table: games = 3 opens two more,
        // games = 1 none.
        for (int number = 2; number <= settings.games; ++number)
            if (const auto opened = open_locked(protocol::default_game_name(number), start_options, game_settings.speed)) {
                games[*opened].password = settings.password;
                // open_locked leaves a game without a password and open to idle closing; the games
                // of the start get both set here, under the same lock.
                games[*opened].lasting = true;
            }
    }
    // Done after the lock is released: on_the_loop may wait for the loop, whose handlers take
    // games_lock themselves. The timer is made, rearmed and cancelled on the loop, so it needs no
    // lock.
    first_game->on_the_loop([this] {
        idle_timer.emplace(first_game->loop);
        watch_for_idle_games();
    });
}

void Game_host::close()
{
    std::vector<std::shared_ptr<Server>> further;
    {
        std::lock_guard guard(games_lock);
        if (closed)
            return;
        // From here open_locked refuses, so no game can slip in while the rest close. It also
        // makes a second call, such as the destructor's after an explicit close, return at once.
        closed = true;
        for (auto& [number, game] : games)
            if (number != 1)
                further.push_back(std::move(game.server));
        games.clear();
    }
    first_game->on_the_loop([this] {
        // There is no timer when open_further never ran, as when the listener could not be had.
        if (idle_timer)
            idle_timer->cancel();
    });
    for (const auto& server : further)
        server->close();
    // What the further games' ended handlers left queued runs before the
    // loop ends, while they still stand.
    first_game->on_the_loop([] {});
    // Lets go of the further games while the loop they were built on still exists.
    further.clear();
    first_game->close();
}

// The caller gets a share of its own, so the server stays alive even if the idle check removes the
// game from the table meanwhile.
std::shared_ptr<Server> Game_host::game(int number)
{
    std::lock_guard guard(games_lock);
    const auto found = games.find(number);
    return found == games.end() ? nullptr : found->second.server;
}

std::vector<int> Game_host::numbers()
{
    std::lock_guard guard(games_lock);
    std::vector<int> list;
    for (const auto& [number, game] : games)
        list.push_back(number);
    return list;
}

std::optional<int> Game_host::open_game(std::string name, const Game_options& options, std::optional<int> speed)
{
    std::lock_guard guard(games_lock);
    return open_locked(std::move(name), options, speed.value_or(game_settings.speed));
}

// The caller holds games_lock. Every further game is made here, so the limit and the closed flag
// are checked in one place.
std::optional<int> Game_host::open_locked(std::string name, const Game_options& options, int speed)
{
    // The first game counts: a limit of 16 leaves room for 15 others.
    if (closed || static_cast<int>(games.size()) >= settings.most_games)
        return std::nullopt;
    // Numbers are not used again. If game 3 closes after game 4 was opened, the next is 5, so an
    // old number cannot lead to a different game.
    const int number = next_number++;
    if (name.empty())
        name = protocol::default_game_name(number);
    Server_settings own = game_settings;
    own.speed = speed;
    auto server = std::make_shared<Server>(*this, *first_game, number, std::move(own));
    games[number] = Hosted_game{std::move(server), std::move(name), {}, options, speed, false, {}};
    return number;
}

bool Game_host::set_password(int number, std::string password)
{
    std::lock_guard guard(games_lock);
    const auto found = games.find(number);
    if (found == games.end())
        return false;
    found->second.password = std::move(password);
    return true;
}

std::optional<Game_options> Game_host::options_of(int number)
{
    std::lock_guard guard(games_lock);
    const auto found = games.find(number);
    if (found == games.end())
        return std::nullopt;
    return found->second.options;
}

// Changes only the table's copy, which entries shows and start_opened reads; an unknown number is
// ignored.
void Game_host::set_options(int number, const Game_options& options)
{
    std::lock_guard guard(games_lock);
    if (const auto found = games.find(number); found != games.end())
        found->second.options = options;
}

std::vector<protocol::Game_entry> Game_host::entries()
{
    // Copies are taken first and the servers asked afterwards, so games_lock is not held while a
    // game_lock is taken. Each copy shares its server, so a game closed in between can still be
    // asked.
    std::vector<std::pair<int, Hosted_game>> listed;
    {
        std::lock_guard guard(games_lock);
        for (const auto& [number, game] : games)
            listed.emplace_back(number, game);
    }
    std::vector<protocol::Game_entry> list;
    for (const auto& [number, game] : listed) {
        Server& server = *game.server;
        protocol::Game_entry entry;
        entry.number = number;
        entry.name = game.name;
        entry.players = server.player_count();
        entry.spectators = server.spectator_count();
        bool begun = false;
        {
            std::lock_guard guard(server.game_lock);
            begun = server.game_begun;
        }
        // A paused game still counts as running, so running is asked first. A game that was
        // started and then stopped has begun but does not run, and shows as over.
        entry.state = server.running()  ? (server.paused() ? protocol::Game_state::paused : protocol::Game_state::running)
                      : begun ? protocol::Game_state::over
                              : protocol::Game_state::waiting;
        // The list tells only that a password is set, not what it is.
        entry.password = !game.password.empty();
        entry.options = table_options(game.options, game.speed);
        list.push_back(std::move(entry));
    }
    return list;
}

std::string Game_host::list_answer()
{
    std::string answer;
    {
        std::lock_guard guard(games_lock);
        // The lock ends with this block because entries takes games_lock again, and a std::mutex
        // cannot be locked twice by one thread.
        answer = protocol::encode_game_nonce(fresh_nonce());
    }
    const auto list = entries();
    for (const auto& entry : list)
        answer += protocol::encode_game_entry(entry);
    return answer + protocol::encode_games_listed(list.size());
}

// The caller holds games_lock. Expired nonces go first, so a fresh one is pushed out only when
// 1024 fresh ones are waiting.
std::string Game_host::fresh_nonce()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(nonces, [now](const auto& entry) { return now - entry.second > nonce_life; });
    if (nonces.size() >= most_nonces) {
        // The oldest gives way.
        const auto oldest = std::min_element(nonces.begin(), nonces.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        nonces.erase(oldest);
    }
    std::random_device source;
    std::string seed;
    for (int word = 0; word < 8; ++word) {
        const unsigned value = source();
        seed.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // Hashed, so that the nonce shows nothing of the system's source.
    std::string nonce = protocol::hex_text(protocol::sha256(seed)).substr(0, 32);
    nonces[nonce] = now;
    return nonce;
}

bool Game_host::take_nonce(const std::string& nonce)
{
    const auto found = nonces.find(nonce);
    if (found == nonces.end())
        return false;
    // The age is tested here as well, because expired entries are swept only when a new nonce is
    // made. The entry is erased either way, so a second try with it fails.
    const bool fresh = std::chrono::steady_clock::now() - found->second <= nonce_life;
    nonces.erase(found);
    return fresh;
}

Game_host::Admission Game_host::admit(int number, const std::optional<protocol::Game_proof>& proof)
{
    std::lock_guard guard(games_lock);
    const auto found = games.find(number);
    if (found == games.end())
        return {nullptr, protocol::Refusal::no_game};
    const Hosted_game& game = found->second;
    // For a game without a password the proof is not looked at and its nonce stays unused.
    // Otherwise the order of the tests matters: the nonce is taken before the proof is compared,
    // and the game's number goes into the expected proof.
    if (!game.password.empty()) {
        // Used up whether it proves anything or not: a nonce gives one try.
        const bool good = proof && take_nonce(proof->nonce) &&
                          protocol::same_text(proof->proof, protocol::game_proof(game.password, proof->nonce, number));
        if (!good)
            return {nullptr, protocol::Refusal::wrong_password};
    }
    return {game.server, {}};
}

Game_host::Admission Game_host::open_for_player(const protocol::Open_request& request)
{
    const auto options = game_options(request.options);
    if (!options)
        return {nullptr, protocol::Refusal::bad_request};
    std::lock_guard guard(games_lock);
    const auto number = open_locked(request.name, *options, request.options.speed);
    if (!number)
        return {nullptr, protocol::Refusal::too_many_games};
    // Still under the lock that open_locked ran in, so the new entry is certain to be there.
    return {games[*number].server, {}};
}

bool Game_host::needs_password(int number)
{
    std::lock_guard guard(games_lock);
    const auto found = games.find(number);
    return found != games.end() && !found->second.password.empty();
}

bool Game_host::seat_elsewhere(Carried_connection& waiting)
{
    std::vector<std::shared_ptr<Server>> others;
    {
        std::lock_guard guard(games_lock);
        for (const auto& [number, game] : games)
            if (number != 1)
                others.push_back(game.server);
    }
    // Tried in order of number, without the lock. take_connection moves the connection away only
    // once it has a slot, so after a refusal the next game can be offered it. That holds for a
    // connection marked overflow; take_connection closes any other when it finds no place.
    for (const auto& server : others)
        if (server->take_connection(waiting))
            return true;
    return false;
}

bool Game_host::start_opened(int number)
{
    // The two lookups lock separately, so the game may vanish between them; both results are
    // checked.
    const auto server = game(number);
    const auto options = options_of(number);
    if (!server || !options || server->running())
        return false;
    return server->start_game(*options);
}

void Game_host::watch_for_idle_games()
{
    // Often enough that a game closes within a tenth of its idle time late.
    const auto every = std::clamp(std::chrono::milliseconds(settings.idle_close_ms / 10), std::chrono::milliseconds(10),
                                  std::chrono::milliseconds(10000));
    // One wait at a time, armed again after each check. With ten minutes of idle time a tenth is
    // 60 s, cut to 10 s; with 5 s it is 500 ms.
    idle_timer->expires_after(every);
    idle_timer->async_wait([this](const asio::error_code& error) {
        // Cancelling ends the wait with an error, and returning here without a new wait ends the
        // chain.
        if (error)
            return;
        close_idle_games();
        watch_for_idle_games();
    });
}

void Game_host::close_idle_games()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Server>> idle;
    {
        std::lock_guard guard(games_lock);
        for (auto entry = games.begin(); entry != games.end();) {
            auto& [number, game] = *entry;
            Server& server = *game.server;
            // Handlers are the loop's, which this is.
            const bool nobody = !game.lasting &&
                                std::none_of(server.handlers.begin(), server.handlers.end(),
                                             [](const auto& handler) { return handler != nullptr; }) &&
                                std::none_of(server.watcher_handlers.begin(), server.watcher_handlers.end(),
                                             [](const auto& handler) { return handler != nullptr; });
            if (!nobody) {
                game.empty_since.reset();
            } else if (!game.empty_since) {
                // The first check that finds a game empty only notes the time, so a new game gets
                // its whole idle time. Anyone seen there at a later check clears the note and the
                // count starts over.
                game.empty_since = now;
            } else if (now - *game.empty_since >= std::chrono::milliseconds(settings.idle_close_ms)) {
                // The server is moved out before its entry is erased, so it lives on to be closed
                // below, after the lock is released.
                idle.push_back(std::move(game.server));
                entry = games.erase(entry);
                continue;
            }
            ++entry;
        }
    }
    for (const auto& server : idle) {
        server->close();
        // Let go once what its handlers left queued has run.
        asio::post(first_game->loop, [server] {});
    }
}

}  // namespace hexmarch
