// The games of one server on the wire: SHA-256 and HMAC-SHA256 against the
// published vectors, the proof, the requests as the server's decoder reads
// them, and the list as our client reads it, whole and split anywhere.

#include "protocol/command_decoder.h"
#include "protocol/game_list.h"
#include "protocol/player_name.h"
#include "protocol/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hexmarch::protocol {
namespace {

// Turns each pair of digits into a byte, so "0102" gives the bytes 1 and 2. An odd digit at the
// end is ignored, and a pair that does not begin with a hex digit makes stoi throw.
std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// Padding needs at least 9 bytes, one marker and eight of length, in blocks of 64. So 55 bytes
// just fit one block, 56 spill into a second, and 64 are followed by a block of padding alone. The
// million letters fill 15625 blocks exactly, which exercises the carrying of state from block to
// block.
TEST(Sha256, TheStandardsExamples)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths about the padding's edges: 55, 56 and 64 bytes.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        // The length labels the case, since printing the message would flood the output with a
        // million letters.
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(hex_text(sha256(c.message)), c.digest);
    }
}

// The keys lie on both sides of the 64-byte block: 4, 20 and 25 bytes are padded up to it, while
// 131 bytes are replaced by their digest.
TEST(Hmac_sha256, TheTestCasesOfRfc4231)
{
    const struct {
        std::string key;
        std::string data;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        // A key longer than the block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(hex_text(hmac_sha256(c.key, c.data)), c.mac);
    }
}

// The password is the key and the message is the nonce, a space and the game's number, here "00ff
// 2". Changing any one of the three must change the proof, so a proof made for one game or nonce
// does not serve for another.
TEST(Game_proof, DependsOnPasswordNonceAndGameAndComparesWhole)
{
    const std::string proof = game_proof("sesame", "00ff", 2);
    EXPECT_EQ(proof, hex_text(hmac_sha256("sesame", "00ff 2")));
    EXPECT_TRUE(hex_word(proof));
    EXPECT_NE(proof, game_proof("sesamf", "00ff", 2));
    EXPECT_NE(proof, game_proof("sesame", "00fe", 2));
    EXPECT_NE(proof, game_proof("sesame", "00ff", 3));
    EXPECT_TRUE(same_text(proof, game_proof("sesame", "00ff", 2)));
    // same_text has to reject a shorter text, and one that differs at the last of the 64 digits
    // alone, which a comparison ending early would miss.
    EXPECT_FALSE(same_text(proof, proof.substr(1)));
    EXPECT_FALSE(same_text(proof, proof.substr(0, 63) + "0"));
}

// Runs the bytes through one decoder and pairs each command with its request fields. The size must
// be at least 1, or start would never advance. A malformed status is not recorded; it shows up to
// the caller as commands that are missing or wrong.
std::vector<std::pair<Command, std::vector<std::string>>> decoded(std::string_view bytes, std::size_t piece)
{
    Command_decoder decoder;
    std::vector<std::pair<Command, std::vector<std::string>>> read;
    for (std::size_t start = 0; start < bytes.size(); start += piece) {
        std::string_view part = bytes.substr(start, piece);
        // One piece may hold several requests, so the rest of it is offered again after each
        // message. Any other status moves on to the next piece, which relies on the decoder having
        // kept what it needs of an unfinished line.
        while (!part.empty()) {
            const Decode_result result = decoder.decode(part);
            part.remove_prefix(result.consumed);
            if (result.status == Decode_status::message)
                read.emplace_back(decoder.command(), decoder.request_fields());
            if (result.status != Decode_status::message)
                break;
        }
    }
    return read;
}

// Five requests and an ordinary connect share one stream, so the test also shows that the decoder
// returns to the plain commands after requests. Sizes of 1 and 7 split words and fields in places
// where the whole stream does not.
TEST(Game_requests, TheServersDecoderReadsEachWithItsFieldsHoweverSplit)
{
    const Table_options options{.bases = 3, .explore = false, .time_limit_minutes = 0, .speed = 4};
    const std::string bytes = encode_list_games() + encode_game_proof("0a1b", "ff00") + encode_join_game(12) +
                              encode_open_game("Table", options) + encode_start_game() + "connect Ann 4000\n";
    for (const std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        const auto read = decoded(bytes, piece);
        ASSERT_EQ(read.size(), 6u);
        // Five words against six commands: the loop covers the requests, and the connect at index
        // 5 is checked separately for its kind and port.
        const std::vector<std::string> words{"list-games", "game-proof", "join-game", "open-game", "start-game"};
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(read[i].first.kind, Command::Kind::game_request);
            EXPECT_EQ(read[i].first.name, words[i]);
        }
        EXPECT_TRUE(read[0].second.empty());
        EXPECT_EQ(parse_game_proof(read[1].second)->proof, "ff00");
        EXPECT_EQ(parse_join_game(read[2].second), 12);
        const auto opened = parse_open_game(read[3].second);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->name, "Table");
        // Comparing the whole struct covers the members left at their defaults as well as the four
        // set above.
        EXPECT_EQ(opened->options, options);
        EXPECT_EQ(read[5].first.kind, Command::Kind::connect);
        EXPECT_EQ(read[5].first.port, 4000);
    }
}

// Each parser must refuse a wrong number of fields as well as a wrong value. A game's number
// starts at 1, and 99999999999 is past what 32 bits hold. Nonce and proof must be non-empty
// lower-case hex, and a proof of 65 digits is one too long.
TEST(Game_requests, FieldsThatDoNotFitAreRefused)
{
    const std::vector<std::vector<std::string>> joins{{}, {"0"}, {"-1"}, {"x"}, {"1", "2"}, {"99999999999"}};
    for (const auto& fields : joins)
        EXPECT_FALSE(parse_join_game(fields)) << fields.size();
    const std::vector<std::vector<std::string>> proofs{
        {"ab"}, {"AB", "ab"}, {"ab", "xyz"}, {"ab", std::string(65, 'a')}, {"", "ab"}};
    for (const auto& fields : proofs)
        EXPECT_FALSE(parse_game_proof(fields));
    const std::vector<std::string> good{"Name", "2", "1", "1", "0", "1", "1", "30", "1"};
    EXPECT_TRUE(parse_open_game(good));
    // Spoils one field at a time in a fresh copy of the good request, so each refusal can be laid
    // to that field. Field 0 becomes a game word, fields 2 to 5 get 2 where a 0 or 1 belongs, and
    // fields 6 to 8 get a letter.
    for (std::size_t field = 0; field < good.size(); ++field) {
        auto bad = good;
        bad[field] = field == 0 ? "connect" : field <= 5 ? "2" : "x";
        // Field 1 is a number that is already 2 in the good request, so the general rule would
        // leave it unspoiled.
        if (field == 1)
            bad[field] = "two";
        EXPECT_FALSE(parse_open_game(bad)) << field;
    }
    EXPECT_FALSE(parse_open_game(std::vector<std::string>(good.begin(), good.end() - 1)));
    // Every word of the list is one a player's name may never be.
    for (const auto& word : {list_games_word, game_entry_word, game_refused_word})
        EXPECT_FALSE(usable_name(word));
}

// Feeds the reader until it reports something other than more, then stops, so later pieces are
// never offered to a reader that has finished. Empty input returns more.
Game_list_reader::Status read_all(Game_list_reader& reader, const std::string& bytes, std::size_t piece)
{
    Game_list_reader::Status status = Game_list_reader::Status::more;
    for (std::size_t at = 0; at < bytes.size() && status == Game_list_reader::Status::more; at += piece)
        status = reader.feed(std::string_view(bytes).substr(at, piece));
    return status;
}

// Encodes four games, one in each of four states, and expects equal entries back for every piece
// size from a single byte to the whole answer.
TEST(Game_list_reader, ReadsTheListWholeOrSplitAtEveryByte)
{
    const std::vector<Game_entry> games{
        {1, "Game-1", 6, 2, Game_state::running, false, {}},
        {4, "Night_Table", 0, 0, Game_state::waiting, true,
         {.bases = 9, .disrupt = true, .group_bases = false, .time_limit_minutes = 1440, .speed = 10}},
        {9, "Old", 2, 16, Game_state::over, false, {}},
        {12, "Held", 3, 0, Game_state::paused, false, {}},
    };
    std::string answer = encode_game_nonce("c0ffee");
    for (const auto& game : games)
        answer += encode_game_entry(game);
    // An empty line before the count must be passed over, and the text after the count must not
    // disturb the finished list, even when it arrives in the same piece.
    answer += "\r\n" + encode_games_listed(games.size()) + "left for the join\n";
    for (std::size_t piece = 1; piece <= answer.size(); ++piece) {
        // A fresh reader for each size, so nothing carries over from the round before.
        Game_list_reader reader;
        ASSERT_EQ(read_all(reader, answer, piece), Game_list_reader::Status::done) << piece;
        EXPECT_EQ(reader.list().nonce, "c0ffee");
        EXPECT_EQ(reader.list().games, games);
    }
}

// Separates the ways an answer can fail to be a list. A count of 2 after one entry, a foreign
// reply, an overlong line and a bad entry are malformed; a refusal has a status of its own. A list
// without its closing count stays at more, because further bytes could still complete it.
TEST(Game_list_reader, WhatIsNoListIsMalformedOrARefusal)
{
    const std::string nonce = encode_game_nonce("ab");
    const std::string entry = encode_game_entry({1, "Game-1", 0, 0, Game_state::waiting, false, {}});
    const struct {
        const char* name;
        std::string bytes;
        Game_list_reader::Status status;
    } cases[] = {
        {"a count that is not the list's", nonce + entry + encode_games_listed(2), Game_list_reader::Status::malformed},
        {"the answer to connect", "0\n", Game_list_reader::Status::malformed},
        {"a line past the longest", std::string(300, 'a') + "\n", Game_list_reader::Status::malformed},
        {"an entry with a state of no game", nonce + "game-entry 1 G 0 0 sleeping 0 2 1 1 0 1 1 30 1\n",
         Game_list_reader::Status::malformed},
        {"an entry short of a field", nonce + "game-entry 1 G 0 0 waiting 0 2 1 1 0 1 1 30\n",
         Game_list_reader::Status::malformed},
        {"a refusal", encode_game_refused(Refusal::too_many_games), Game_list_reader::Status::refused},
        {"cut short", nonce + entry, Game_list_reader::Status::more},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game_list_reader reader;
        EXPECT_EQ(read_all(reader, c.bytes, 5), c.status);
    }
    Game_list_reader reader;
    // The status is ignored because the table above has covered it; what matters here is that the
    // reason survives being read a byte at a time.
    read_all(reader, encode_game_refused(Refusal::wrong_password), 1);
    EXPECT_EQ(reader.refusal(), Refusal::wrong_password);
    // A name that is no usable name is listed as its number's.
    EXPECT_EQ(parse_lobby_line(encode_game_entry({3, "key", 0, 0, Game_state::waiting, false, {}})).entry.name,
              "Game-3");
}

}  // namespace
}  // namespace hexmarch::protocol
