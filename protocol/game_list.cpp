/*
 * Writes and reads the lines by which a client lists, opens and joins the games of one server. The
 * parse functions for requests take the fields after the command word and give nothing if one is
 * wrong, while parse_lobby_line takes a whole line of the server's. Game_list_reader gathers bytes
 * into lines, passes each to parse_lobby_line and collects nonce and games until the list is
 * whole, refused or malformed. Options are written and read in one fixed order by append_options
 * and options_of.
 */
#include "protocol/game_list.h"

#include "protocol/player_name.h"
#include "protocol/sha256.h"
#include "protocol/words.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace hexmarch::protocol {
namespace {

// The position of a word is the value of its Refusal, used in both directions, so the order here
// must match the enumerators.
constexpr std::string_view refusal_words[] = {"no-game", "wrong-password", "too-many-games", "bad-request"};
// In the order of the Game_state enumerators, for the same reason.
constexpr std::string_view state_words[] = {"waiting", "running", "paused", "over"};

// The whole text must be one 32-bit decimal number: "12a", "+5", an empty text and a number out of
// range all give none.
std::optional<std::int32_t> number_of(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> flag_of(std::string_view text)
{
    const auto value = number_of(text);
    if (!value || (*value != 0 && *value != 1))
        return std::nullopt;
    return *value == 1;
}

std::string word_line(std::string_view word) { return std::string(word) + '\n'; }

void append_options(std::string& line, const Table_options& options)
{
    // Each bool is made an int because the elements of the braced list must share one type for the
    // loop to deduce it. A flag therefore goes out as 0 or 1, as flag_of expects it back.
    for (const int field : {options.bases, int{options.explore}, int{options.attrition}, int{options.disrupt},
                            int{options.hide_enemy_vectors}, int{options.group_bases}, options.time_limit_minutes,
                            options.speed})
        line += ' ' + std::to_string(field);
}

// Eight fields in the order append_options writes them.
std::optional<Table_options> options_of(std::span<const std::string> fields)
{
    // Checked before the fields are indexed below.
    if (fields.size() != 8)
        return std::nullopt;
    Table_options options;
    const auto bases = number_of(fields[0]);
    const auto explore = flag_of(fields[1]);
    const auto attrition = flag_of(fields[2]);
    const auto disrupt = flag_of(fields[3]);
    const auto hide = flag_of(fields[4]);
    const auto group = flag_of(fields[5]);
    const auto limit = number_of(fields[6]);
    const auto speed = number_of(fields[7]);
    if (!bases || !explore || !attrition || !disrupt || !hide || !group || !limit || !speed)
        return std::nullopt;
    // Filled by position, so the order must follow the members of Table_options.
    options = {*bases, *explore, *attrition, *disrupt, *hide, *group, *limit, *speed};
    return options;
}

// Splits at whitespace, so runs of blanks make no empty words and a blank line gives an empty
// vector.
std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

std::string_view refusal_word(Refusal refusal) { return refusal_words[static_cast<int>(refusal)]; }

// Searches the table that refusal_word indexes; a word that is not in it gives none.
std::optional<Refusal> refusal_from(std::string_view word)
{
    for (std::size_t index = 0; index < std::size(refusal_words); ++index)
        if (refusal_words[index] == word)
            return static_cast<Refusal>(index);
    return std::nullopt;
}

std::string_view state_word(Game_state state) { return state_words[static_cast<int>(state)]; }

bool usable_game_name(std::string_view name) { return usable_name(name); }

std::string default_game_name(std::int32_t number) { return "Game-" + std::to_string(number); }

// The password is the key and never part of the message. For nonce "ab12" and game 3 the message
// signed is "ab12 3", so the proof depends on the game as well as the nonce, and both ends must
// build that text alike.
std::string game_proof(std::string_view password, std::string_view nonce, std::int32_t game)
{
    return hex_text(hmac_sha256(password, std::string(nonce) + ' ' + std::to_string(game)));
}

bool hex_word(std::string_view word)
{
    // std::all_of is true for an empty range, so emptiness is checked apart. An HMAC-SHA256 value
    // of 32 bytes takes 64 digits, which just fits.
    return !word.empty() && word.size() <= 64 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::string encode_list_games() { return word_line(list_games_word); }

std::string encode_game_proof(std::string_view nonce, std::string_view proof)
{
    return std::string(game_proof_word) + ' ' + std::string(nonce) + ' ' + std::string(proof) + '\n';
}

std::string encode_join_game(std::int32_t game) { return std::string(join_game_word) + ' ' + std::to_string(game) + '\n'; }

std::string encode_open_game(std::string_view name, const Table_options& options)
{
    // The name goes out as given. It must be one word, since a blank in it would shift the options
    // after it, and parse_open_game refuses a name that is not usable.
    std::string line = std::string(open_game_word) + ' ' + std::string(name);
    append_options(line, options);
    return line + '\n';
}

std::string encode_start_game() { return word_line(start_game_word); }

std::string encode_game_nonce(std::string_view nonce) { return std::string(game_nonce_word) + ' ' + std::string(nonce) + '\n'; }

std::string encode_game_entry(const Game_entry& entry)
{
    std::string line = std::string(game_entry_word) + ' ' + std::to_string(entry.number) + ' ' +
                       (usable_game_name(entry.name) ? entry.name : default_game_name(entry.number)) + ' ' +
                       std::to_string(entry.players) + ' ' + std::to_string(entry.spectators) + ' ' +
                       std::string(state_word(entry.state)) + ' ' + (entry.password ? "1" : "0");
    append_options(line, entry.options);
    return line + '\n';
}

std::string encode_games_listed(std::size_t count)
{
    return std::string(games_listed_word) + ' ' + std::to_string(count) + '\n';
}

std::string encode_game_opened(std::int32_t game) { return std::string(game_opened_word) + ' ' + std::to_string(game) + '\n'; }

std::string encode_game_refused(Refusal refusal)
{
    return std::string(game_refused_word) + ' ' + std::string(refusal_word(refusal)) + '\n';
}

std::optional<std::int32_t> parse_join_game(std::span<const std::string> fields)
{
    if (fields.size() != 1)
        return std::nullopt;
    const auto game = number_of(fields[0]);
    // Zero and negative numbers are refused here, so a caller sees only numbers from 1 up.
    if (!game || *game < 1)
        return std::nullopt;
    return game;
}

std::optional<Game_proof> parse_game_proof(std::span<const std::string> fields)
{
    if (fields.size() != 2 || !hex_word(fields[0]) || !hex_word(fields[1]))
        return std::nullopt;
    return Game_proof{fields[0], fields[1]};
}

std::optional<Open_request> parse_open_game(std::span<const std::string> fields)
{
    if (fields.size() != 9 || !usable_game_name(fields[0]))
        return std::nullopt;
    // Without the name, eight of the nine fields remain, the number options_of asks for.
    const auto options = options_of(fields.subspan(1));
    if (!options)
        return std::nullopt;
    return Open_request{fields[0], *options};
}

// Sorts one line by its first word and number of fields. The kind is set only once the fields
// needed have been read, so a line that fits no form comes back as Lobby_line starts out.
Lobby_line parse_lobby_line(std::string_view text)
{
    const std::vector<std::string> words = words_of(text);
    Lobby_line line;
    if (words.empty())
        return line;
    const std::string& word = words[0];
    // A view into words, which therefore has to outlive it. The empty case has returned above, so
    // there is a first word to step over.
    const std::span<const std::string> fields(words.data() + 1, words.size() - 1);
    if (word == game_nonce_word && fields.size() == 1 && hex_word(fields[0])) {
        line.kind = Lobby_line::Kind::nonce;
        line.nonce = fields[0];
    } else if ((word == games_listed_word || word == game_opened_word) && fields.size() == 1) {
        const auto number = number_of(fields[0]);
        // take_line later casts this count to an unsigned type, so a negative one must not get
        // through.
        if (number && *number >= 0) {
            line.kind = word == games_listed_word ? Lobby_line::Kind::listed : Lobby_line::Kind::opened;
            line.number = *number;
        }
    } else if (word == game_refused_word && fields.size() == 1) {
        line.kind = Lobby_line::Kind::refused;
        // A reason that is not in the table still counts as a refusal, reported as bad_request.
        line.refusal = refusal_from(fields[0]).value_or(Refusal::bad_request);
    } else if (word == game_entry_word && fields.size() == 14) {
        const auto number = number_of(fields[0]);
        const auto players = number_of(fields[2]);
        const auto spectators = number_of(fields[3]);
        const auto* state = std::find(std::begin(state_words), std::end(state_words), fields[4]);
        const auto password = flag_of(fields[5]);
        const auto options = options_of(fields.subspan(6));
        // One bad field rejects the whole entry, so no half-filled game reaches the list.
        if (number && players && spectators && state != std::end(state_words) && password && options &&
            usable_game_name(fields[1])) {
            line.kind = Lobby_line::Kind::entry;
            line.entry = {*number, fields[1], *players, *spectators,
                          static_cast<Game_state>(state - std::begin(state_words)), *password, *options};
        }
    }
    return line;
}

// Bytes may come in pieces of whatever size: an unfinished line stays in the member line until a
// later call brings its line feed.
Game_list_reader::Status Game_list_reader::feed(std::string_view bytes)
{
    for (const char byte : bytes) {
        // Once the list has ended, well or badly, further bytes are not looked at, and later calls
        // with bytes return the same status.
        if (status != Status::more)
            return status;
        if (byte == '\r')
            continue;
        if (byte != '\n') {
            // Tested before the byte is added, so a line may hold exactly longest_line characters
            // and a peer that sends no line feed cannot make it grow further.
            if (line.size() >= longest_line)
                return status = Status::malformed;
            line += byte;
            continue;
        }
        status = take_line();
        // Only now, because take_line reads the member line.
        line.clear();
    }
    return status;
}

Game_list_reader::Status Game_list_reader::take_line()
{
    const Lobby_line taken = parse_lobby_line(line);
    switch (taken.kind) {
    case Lobby_line::Kind::nonce:
        read.nonce = taken.nonce;
        return Status::more;
    case Lobby_line::Kind::entry:
        // Keeps the list bounded however many entries the server sends.
        if (read.games.size() >= most_listed)
            return Status::malformed;
        read.games.push_back(taken.entry);
        return Status::more;
    case Lobby_line::Kind::listed:
        // The count closes the list and must agree with the entries received: "games-listed" with
        // 3 after two entries is malformed.
        return static_cast<std::size_t>(taken.number) == read.games.size() ? Status::done : Status::malformed;
    case Lobby_line::Kind::refused:
        refused_for = taken.refusal;
        return Status::refused;
    // An opened game answers a different request, so here it ends as malformed below.
    case Lobby_line::Kind::opened:
    case Lobby_line::Kind::other:
        break;
    }
    // A blank line is nothing; anything else is no answer to the list.
    return words_of(line).empty() ? Status::more : Status::malformed;
}

}  // namespace hexmarch::protocol
