// The games of one server as peers send them: our client's reading of the
// list over any bytes in any pieces, which must end the same way and read
// the same list however the bytes are split; every entry read encodes back
// to a line that reads the same; and the server's parsing of the requests'
// fields over the input's words.

#include "fuzz/split_input.h"
#include "protocol/game_list.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hexmarch::protocol;

void check_lines(std::string_view bytes)
{
    std::string line;
    for (const char c : bytes) {
        if (c != '\n') {
            line += c;
            continue;
        }
        const Lobby_line read = parse_lobby_line(line);
        if (read.kind == Lobby_line::Kind::entry) {
            const std::string again = encode_game_entry(read.entry);
            const Lobby_line reread = parse_lobby_line(std::string_view(again).substr(0, again.size() - 1));
            if (reread.kind != Lobby_line::Kind::entry || !(reread.entry == read.entry))
                std::abort();
        }
        line.clear();
    }
}

void check_requests(std::string_view bytes)
{
    std::vector<std::string> words;
    std::istringstream stream{std::string(bytes.substr(0, 512))};
    for (std::string word; stream >> word && words.size() < 9;)
        words.push_back(word);
    if (const auto request = parse_open_game(words)) {
        // What the server reads encodes back to the same request.
        std::vector<std::string> again;
        std::istringstream line{encode_open_game(request->name, request->options)};
        std::string word;
        line >> word;
        while (line >> word)
            again.push_back(word);
        const auto reread = parse_open_game(again);
        if (!reread || reread->name != request->name || !(reread->options == request->options))
            std::abort();
    }
    if (!words.empty()) {
        const std::vector<std::string> one(words.begin(), words.begin() + 1);
        if (const auto game = parse_join_game(one); game && *game < 1)
            std::abort();
    }
    if (words.size() >= 2) {
        const std::vector<std::string> two(words.begin(), words.begin() + 2);
        if (const auto proof = parse_game_proof(two); proof && (!hex_word(proof->nonce) || !hex_word(proof->proof)))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = hexmarch::fuzz::split_input(data, size);
    Game_list_reader whole;
    const auto whole_status = whole.feed(input.bytes);
    Game_list_reader pieces;
    auto status = Game_list_reader::Status::more;
    for (const std::string_view piece : input.pieces)
        status = pieces.feed(piece);
    if (status != whole_status)
        std::abort();
    if (status == Game_list_reader::Status::done &&
        (pieces.list().nonce != whole.list().nonce || !(pieces.list().games == whole.list().games)))
        std::abort();
    if (pieces.list().games.size() > Game_list_reader::most_listed)
        std::abort();
    check_lines(input.bytes);
    check_requests(input.bytes);
    return 0;
}
