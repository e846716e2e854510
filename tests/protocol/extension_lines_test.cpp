// The extension lines against a reader built to the plain word table: it
// must read the same messages whether they are there or not, however the
// announced names are made; and each line keeps the rule of its list.
#include "protocol/board_message_decoder.h"
#include "protocol/encode.h"
#include "protocol/connect_reply.h"
#include "protocol/extension_lines.h"
#include "protocol/player_name.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace hexmarch::protocol;

namespace {

// Names a client may announce, the hostile ones first.
const std::string announced_names[] = {
    "new-board", "update-board", "shut-down", "side-out", "player", "12", "-7", "a b", "x\nshut-down", "",
    "Sixteen_letters_", "caf\xc3\xa9", "Ann", "bot-3", "host_1", "Fifteen_letter5",
};

// Gathers sample lines for the skipping test and the table test. Each side contributes 25 lines,
// 16 from the announced names and 9 from the other encoders. The list is kept by hand, so a new
// encoder gets no coverage from those tests until a call is added here.
std::vector<std::string> every_line()
{
    std::vector<std::string> lines;
    for (std::int32_t side : {0, 5}) {
        // Names that cannot be used go through too: encode_player writes no_name in their place,
        // so even the name with a newline in it must still give a single line.
        for (const std::string& name : announced_names)
            lines.push_back(encode_player(side, name));
        lines.push_back(encode_side_free(side));
        lines.push_back(encode_side_out(side));
        lines.push_back(encode_game_over(side));
        lines.push_back(encode_on_this_connection(side));
        lines.push_back(encode_compact_side(side, false));
        lines.push_back(encode_compact_side(side, true));
        lines.push_back(encode_side_held(side, held_still));
        lines.push_back(encode_side_held(side, held_by_computer));
        lines.push_back(encode_side_back(side));
    }
    // Tokens of digits alone, of letters alone and of both.
    for (const char* token : {"12345678901234567890123456789012", "abcdefabcdefabcdefabcdefabcdefab",
                              "0123456789abcdef0123456789abcdef"}) {
        // At 32 characters a token is too long for plain_decimal, which stops at 9 digits, so the
        // digits-only one has to be recognised by seat_token_shape.
        lines.push_back(encode_seat_token(token, 120));
        lines.push_back(encode_seat_claim(token));
    }
    lines.push_back(encode_seat_token("0123456789abcdef0123456789abcdef", 0));
    lines.push_back(encode_seat_wanted());
    lines.push_back(encode_one_connection());
    lines.push_back(encode_compact_boards());
    lines.push_back(encode_game_stopped());
    lines.push_back(encode_time_up());
    lines.push_back(encode_game_clock(0));
    lines.push_back(encode_game_clock(86399));
    // These texts carry game words, a line break and a word already in quotes. encode_say gives an
    // optional, and it can be dereferenced unchecked because each text has words left to say.
    for (const char* text : {"Server restarts in 5 minutes", "shut-down now\nshut-down", "new-board 1 1",
                             "\"update-board\" say player 3"})
        lines.push_back(*encode_say(text));
    // With its word, spaces and newline the full text would take 276 bytes, more than a line may
    // hold. The cut falls at the space, leaving the 230 x's in a line of 235 bytes.
    lines.push_back(*encode_say(std::string(230, 'x') + " " + std::string(40, 'y')));
    return lines;
}

// Builds records that differ from one another by laying the index out in rows of 55. Index 58
// gives column 3, row 1, owner 1 (58 % 7 is 2, less 1) and troops 14.5. Owners run from -1 to 5,
// so the negative value is exercised as well. A count of 0 gives an empty list.
std::vector<Cell_record> some_records(int count)
{
    std::vector<Cell_record> records;
    for (int i = 0; i < count; ++i) {
        Cell_record record;
        record.column = i % 55;
        record.row = i / 55;
        record.owner = i % 7 - 1;
        // Quarters are exact in binary floating point, which suits tests that compare the records
        // read back for equality.
        record.troops = i * 0.25;
        records.push_back(record);
    }
    return records;
}

// What a stream gave: the messages in order of arrival and whether reading broke off. Messages
// read before a malformed one are kept.
struct Read {
    std::vector<Board_message> messages;
    bool malformed = false;
};

// Feeds one decoder in pieces of at most the given size, so a message may span many calls. The
// size must be at least 1, since 0 would take nothing from rest. Extensions are off by default,
// which makes this the reader of the plain words.
Read read_all(const std::string& bytes, std::size_t piece, bool extensions = false)
{
    Board_message_decoder decoder(extensions);
    Read read;
    std::string_view rest(bytes);
    std::string_view pending;
    // The loop relies on decode making progress: a call that consumed nothing and was not
    // malformed would be handed the same bytes again.
    while (!rest.empty() || !pending.empty()) {
        // New bytes are taken only when the last piece is used up, because decode may stop at the
        // end of a message with some of the piece left. substr clips to what remains, so SIZE_MAX
        // means the whole stream at once.
        if (pending.empty()) {
            pending = rest.substr(0, piece);
            rest.remove_prefix(pending.size());
        }
        const Decode_result result = decoder.decode(pending);
        pending.remove_prefix(result.consumed);
        if (result.status == Decode_status::malformed) {
            read.malformed = true;
            return read;
        }
        if (result.status == Decode_status::message)
            read.messages.push_back(decoder.message());
    }
    return read;
}

// Nine digits at most keep the value within 32 signed bits, 999999999 being the largest. The test
// for empty is needed because all_of is true of an empty range. A sign is refused, while leading
// zeros pass.
bool plain_decimal(const std::string& field)
{
    return !field.empty() && field.size() <= 9 && std::all_of(field.begin(), field.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

}  // namespace

// Reads the same four messages with and without extension lines around them and expects identical
// results. A line skipped by a byte too few or too many would spoil the message after it.
TEST(Extension_lines, AReaderOfThePlainWordsSkipsThemAll)
{
    // The head of new-board carries no count, so the reader cannot learn from it how many records
    // follow; the board is therefore given in full, with board_records of them.
    const auto whole = some_records(board_records);
    const std::string messages[] = {
        encode_new_board({true, false}, whole),
        encode_update(some_records(3)),
        encode_update({}),
        encode_shut_down(),
    };
    std::string plain;
    for (const std::string& m : messages)
        plain += m;
    // Every line before every message and once more at the end.
    std::string extended;
    const auto lines = every_line();
    for (const std::string& m : messages) {
        for (const std::string& line : lines)
            extended += line;
        extended += m;
    }
    // Lines after the closing shut-down must not produce a further message either.
    for (const std::string& line : lines)
        extended += line;

    // The plain stream read in one piece is the yardstick. Asserting four messages first keeps an
    // empty result on both sides from passing as agreement.
    const Read expected = read_all(plain, SIZE_MAX);
    ASSERT_EQ(expected.messages.size(), 4u);
    // One byte at a time splits inside every word and number, five shifts the splits about, and
    // SIZE_MAX puts many lines and messages into a single piece.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{SIZE_MAX}}) {
        SCOPED_TRACE(piece);
        const Read got = read_all(extended, piece);
        EXPECT_FALSE(got.malformed);
        ASSERT_EQ(got.messages.size(), expected.messages.size());
        for (std::size_t i = 0; i < got.messages.size(); ++i) {
            EXPECT_EQ(got.messages[i].kind, expected.messages[i].kind);
            EXPECT_EQ(got.messages[i].records, expected.messages[i].records);
            EXPECT_EQ(got.messages[i].header, expected.messages[i].header);
        }
    }
}

// With extensions on, a line arrives as a message of its own, holding its word and fields, in
// order among the board messages. The samples also show that a trailing space adds no field and
// that two spaces in a row part words just as one does.
TEST(Extension_lines, AReaderOfExtensionsTakesEachLineAsAMessageInItsPlace)
{
    const std::string update = encode_update(some_records(2));
    const std::string bytes = encode_player(3, "Ann") + encode_player(4, "new-board") + encode_game_clock(75) +
                              update + encode_side_out(4) + encode_game_over(3) + "game-stopped \n" +
                              *encode_say("Be kind,  shut-down at 6") + encode_shut_down();
    // The rows for update and shut-down leave word and fields empty, since those are compared for
    // extension messages alone.
    const struct {
        Board_message::Kind kind;
        std::string_view word;
        std::vector<std::string> fields;
    } expected[] = {
        {Board_message::Kind::extension, player_word, {"3", "Ann"}},
        {Board_message::Kind::extension, player_word, {"4", std::string(no_name)}},
        {Board_message::Kind::extension, game_clock_word, {"75"}},
        {Board_message::Kind::update, {}, {}},
        {Board_message::Kind::extension, side_out_word, {"4"}},
        {Board_message::Kind::extension, game_over_word, {"3"}},
        {Board_message::Kind::extension, game_stopped_word, {}},
        {Board_message::Kind::extension, say_word, {"Be", "kind,", "\"shut-down\"", "at", "6"}},
        {Board_message::Kind::shut_down, {}, {}},
    };
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{SIZE_MAX}}) {
        SCOPED_TRACE(piece);
        const Read got = read_all(bytes, piece, true);
        EXPECT_FALSE(got.malformed);
        ASSERT_EQ(got.messages.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(got.messages[i].kind, expected[i].kind) << i;
            if (expected[i].kind == Board_message::Kind::extension) {
                EXPECT_EQ(got.messages[i].extension, expected[i].word);
                EXPECT_EQ(got.messages[i].fields, expected[i].fields);
            }
        }
        // Index 3 is the update. Its records are checked here to show that the lines on both sides
        // of it left them untouched.
        EXPECT_EQ(got.messages[3].records, some_records(2));
    }
}

// A bad line must vanish without a message and without making the stream malformed. If the reader
// looked past the newline for the field missing from "side-out", it would swallow "update-board"
// and lose the update that follows.
TEST(Extension_lines, ALineOfTheWrongShapeIsSkippedAndNeverReachesTheNextMessage)
{
    const std::string update = encode_update(some_records(1));
    const std::string lines[] = {
        "side-out\n",                                // a field short: the next line is no field
        "player 3\n",
        "game-over 1 2\n",                           // one too many
        "game-stopped now\n",
        "side-out " + std::string(300, '7') + "\n",  // longer than a line of ours
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 20));
        for (const std::size_t piece : {std::size_t{1}, std::size_t{SIZE_MAX}}) {
            const Read got = read_all(line + update + encode_shut_down(), piece, true);
            EXPECT_FALSE(got.malformed);
            // Exactly two messages means the bad line was not reported as an extension. It is
            // asserted because the checks below index both.
            ASSERT_EQ(got.messages.size(), 2u);
            EXPECT_EQ(got.messages[0].kind, Board_message::Kind::update);
            EXPECT_EQ(got.messages[0].records, some_records(1));
            EXPECT_EQ(got.messages[1].kind, Board_message::Kind::shut_down);
        }
    }
}

// Holds each sample line against its entry in extension_lines: a listed word, the listed number of
// fields, and fields of a known form. An encoder that drifts from the table fails here.
TEST(Extension_lines, EachIsOneListedWordAndItsFieldsOfSafeForms)
{
    for (const std::string& line : every_line()) {
        SCOPED_TRACE(line);
        // One newline, and that at the end, means no announced name or spoken text managed to
        // begin a second line.
        ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        ASSERT_EQ(line.back(), '\n');
        std::istringstream in(line);
        std::string word;
        in >> word;
        const auto entry = std::find_if(extension_lines.begin(), extension_lines.end(),
                                        [&](const Extension_line& e) { return e.word == word; });
        // The entry is dereferenced below, so an unlisted word has to stop the test here.
        ASSERT_NE(entry, extension_lines.end());
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        // The size counted includes the closing newline.
        EXPECT_LE(line.size(), longest_line);
        // any_fields marks a line of free length rather than a number to compare with, so this
        // branch checks the words and skips the count. Fields are compared whole, which is why a
        // quoted "shut-down" is no game word.
        if (entry->fields == any_fields) {
            // Free words: none of the game's.
            EXPECT_FALSE(fields.empty());
            for (const std::string& field : fields)
                EXPECT_FALSE(is_game_word(field)) << field;
            continue;
        }
        ASSERT_EQ(static_cast<int>(fields.size()), entry->fields);
        // A short number, a usable name and a seat token are the three forms allowed. The no_name
        // written for a refused name has to fit one of them as well.
        for (const std::string& field : fields)
            EXPECT_TRUE(plain_decimal(field) || usable_name(field) || seat_token_shape(field)) << field;
    }
}

// Follows a text all the way: encode_say makes the line, the decoder splits it into fields, and
// said_text joins them again without the quotes. Game words are quoted on the wire, runs of white
// space become single spaces, and bytes outside plain ASCII are dropped, so "café ok" is shown as
// "caf ok".
TEST(Extension_lines, TheOperatorsTextIsMadeSafeAndComesBackAsItWasMeant)
{
    // An empty optional means nothing could be said, either because no printable word was left or
    // because the first word alone is too long. In those rows shown is not used.
    struct Case {
        std::string text;
        std::optional<std::string> line;
        std::string shown;
    };
    const Case cases[] = {
        {"Hello all", "say Hello all\n", "Hello all"},
        {"  shut-down\tsoon\r\n", "say \"shut-down\" soon\n", "shut-down soon"},
        {"caf\xc3\xa9 ok", "say caf ok\n", "caf ok"},
        {"say 12 player", "say \"say\" 12 \"player\"\n", "say 12 player"},
        {"   ", std::nullopt, ""},
        {"\xff\x01", std::nullopt, ""},
        // Cut at a word's end to fit a line.
        {std::string(250, 'a') + " bb cc", "say " + std::string(250, 'a') + "\n", std::string(250, 'a')},
        {std::string(300, 'a'), std::nullopt, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.substr(0, 20));
        const auto line = encode_say(test.text);
        EXPECT_EQ(line, test.line);
        if (!line)
            continue;
        // The shut-down behind the line proves that the reader ended the spoken text at its
        // newline.
        const Read got = read_all(*line + encode_shut_down(), SIZE_MAX, true);
        ASSERT_EQ(got.messages.size(), 2u);
        EXPECT_EQ(got.messages[0].extension, say_word);
        EXPECT_EQ(said_text(got.messages[0].fields), test.shown);
    }
}

TEST(Player_name, UsableNamesAndWhatIsShownOtherwise)
{
    const struct {
        std::string announced;
        std::int32_t side;
        std::string shown;
    } cases[] = {
        {"Ann", 0, "Ann"},
        {"bot-3", 2, "bot-3"},
        {"host_1", 5, "host_1"},
        {"Fifteen_letter5", 1, "Fifteen_letter5"},
        {"Sixteen_letters_", 1, "Player 2"},
        {"", 0, "Player 1"},
        {"12", 3, "Player 4"},
        {"-_-", 4, "Player 5"},
        {"a b", 0, "Player 1"},
        {"caf\xc3\xa9", 0, "Player 1"},
        {"new-board", 5, "Player 6"},
        {"shut-down", 0, "Player 1"},
        {"connect", 0, "Player 1"},
        {"mouse", 0, "Player 1"},
        {"game-over", 0, "Player 1"},
        {"player", 0, "Player 1"},
        {"Mouse", 0, "Mouse"},  // words compare with case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        EXPECT_EQ(shown_name(c.announced, c.side), c.shown);
        // The expected line asks usable_name for its verdict, so this shows that encode_player
        // agrees with it. Whether the verdict itself is right is settled by the shown column
        // above.
        EXPECT_EQ(encode_player(c.side, c.announced),
                  "player " + std::to_string(c.side) + " " +
                      (usable_name(c.announced) ? c.announced : std::string(no_name)) + "\n");
    }
}

namespace {

// The fuzzers mutate with the words of both connections; a word missing
// from their dictionary is one they rarely stumble on.
TEST(Extension_lines, TheFuzzDictionaryHoldsEveryWordOfBothConnections)
{
    std::ifstream dictionary(std::string(HEXMARCH_SOURCE_DIR) + "/fuzz/words.dict");
    // Without this stop, an unopened file would be reported as every word missing.
    ASSERT_TRUE(dictionary);
    std::vector<std::string> entries;
    // Keeps lines that are a quoted entry from end to end, so "mouse" yields mouse, while blank
    // lines, comments and entries with a name in front of the quote are passed over. The length
    // test excludes an empty pair of quotes and a lone quote, which is both front and back.
    for (std::string line; std::getline(dictionary, line);)
        if (line.size() > 2 && line.front() == '"' && line.back() == '"')
            entries.push_back(line.substr(1, line.size() - 2));
    // The words of the plain table are listed by hand and must be extended by hand; those of the
    // extension lines come from their table, so a new one is demanded of the dictionary at once.
    std::vector<std::string_view> words{connect_word,  disconnect_word,   key_word,      mouse_word,
                                        new_board_word, update_board_word, shut_down_word};
    for (const Extension_line& line : extension_lines)
        words.push_back(line.word);
    for (std::string_view word : words)
        EXPECT_NE(std::find(entries.begin(), entries.end(), word), entries.end()) << word;
}

}  // namespace
