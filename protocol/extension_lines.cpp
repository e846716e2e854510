/*
 * Writes the extension lines and turns the operator's message into a "say" line and back. Most
 * encoders go through line_of or word_line, which end the line with a line feed. The care is in
 * the free text: encode_player replaces an unusable name, and encode_say quotes words that belong
 * to the protocol, which said_text undoes for display.
 */
#include "protocol/extension_lines.h"

#include "protocol/player_name.h"
#include "protocol/words.h"

namespace hexmarch::protocol {
namespace {

std::string line_of(std::string_view word, std::int32_t number)
{
    std::string line(word);
    line += ' ';
    line += std::to_string(number);
    line += '\n';
    return line;
}

std::string word_line(std::string_view word)
{
    std::string line(word);
    line += '\n';
    return line;
}

}  // namespace

std::string encode_player(std::int32_t side, std::string_view announced_name)
{
    std::string line = line_of(player_word, side);
    // line_of has already ended the line; its line feed comes off so that the name can follow the
    // side.
    line.pop_back();
    line += ' ';
    line += usable_name(announced_name) ? announced_name : no_name;
    line += '\n';
    return line;
}

std::string encode_side_free(std::int32_t side) { return line_of(side_free_word, side); }
std::string encode_side_out(std::int32_t side) { return line_of(side_out_word, side); }
std::string encode_game_over(std::int32_t winner) { return line_of(game_over_word, winner); }
std::string encode_game_clock(std::int32_t seconds) { return line_of(game_clock_word, seconds); }

std::string encode_game_stopped() { return word_line(game_stopped_word); }
std::string encode_time_up() { return word_line(time_up_word); }
std::string encode_game_paused() { return word_line(game_paused_word); }
std::string encode_game_resumed() { return word_line(game_resumed_word); }
std::string encode_watch() { return word_line(watch_word); }
std::string encode_seat_wanted() { return word_line(seat_wanted_word); }
std::string encode_side_back(std::int32_t side) { return line_of(side_back_word, side); }

std::string encode_seat_claim(std::string_view token)
{
    // The token is written as given, so its shape is for the caller to check, for example with
    // seat_token_shape.
    return std::string(seat_claim_word) + " " + std::string(token) + "\n";
}

std::string encode_seat_token(std::string_view token, std::int32_t seconds)
{
    return std::string(seat_token_word) + " " + std::string(token) + " " + std::to_string(seconds) + "\n";
}

std::string encode_side_held(std::int32_t side, std::int32_t holder)
{
    return std::string(side_held_word) + " " + std::to_string(side) + " " + std::to_string(holder) + "\n";
}

bool seat_token_shape(std::string_view token)
{
    if (token.size() != seat_token_digits)
        return false;
    // Uppercase digits are refused, so a token has just one spelling.
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<std::string> encode_say(std::string_view text)
{
    std::string line(say_word);
    std::string word;
    // Moves the collected word into the line. False means that it did not fit and the text ends
    // there; an empty word, as between two blanks, is no failure.
    auto take_word = [&] {
        if (word.empty())
            return true;
        // A reader that skips the line word by word must not meet one of
        // the game's words in it: quoted, it is none.
        const bool quoted = is_game_word(word);
        const std::string written = quoted ? "\"" + word + "\"" : word;
        // Cleared before the length check, so that after a word that did not fit the last
        // take_word call finds nothing to add.
        word.clear();
        // The two ones are the blank before the word and the line feed at the end. The quotes are
        // already counted in written.
        if (line.size() + 1 + written.size() + 1 > longest_line)
            return false;
        line += ' ';
        line += written;
        return true;
    };
    for (const char c : text) {
        // Bytes from 128 up fail this test whether char is signed or not, so they end a word as a
        // blank does.
        if (c > ' ' && c < 127) {
            word += c;
            continue;
        }
        if (!take_word())
            break;
    }
    // The last word has no blank after it to trigger the call in the loop.
    take_word();
    if (line.size() == say_word.size())
        return std::nullopt;
    return line + "\n";
}

std::string said_text(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        if (!text.empty())
            text += ' ';
        // The size check keeps a lone quote mark, which is both front and back of its word, as
        // text.
        const bool quoted = field.size() >= 2 && field.front() == '"' && field.back() == '"';
        text += quoted ? field.substr(1, field.size() - 2) : field;
    }
    return text;
}

}  // namespace hexmarch::protocol
