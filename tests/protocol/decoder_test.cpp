// The decoders of both directions on byte buffers: every message whole,
// split in two at every byte boundary and fed a byte at a time; the words
// and fields a reader skips; and the bytes that make a stream malformed.
#include "protocol/board_message_decoder.h"
#include "protocol/compact_cell.h"
#include "protocol/command_decoder.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace hexmarch::protocol;

namespace {

// Builds a record from its number, 55 to a row. Record 57 lies in column 2, row 1, with owner 0,
// troops 28.5, height 50 - 3.5625 = 46.4375 and vectors from the bits of 57, which are 0, 3, 4 and
// 5. The factors 0.5 and 0.0625 are powers of two, so the values are exact in binary and can be
// compared with ==.
Cell_record numbered_record(int i)
{
    Cell_record record;
    record.column = i % 55;
    record.row = i / 55;
    record.owner = i % 7 - 1;
    record.is_base = i % 9 == 0;
    record.troops = i * 0.5;
    record.height = 50 - i * 0.0625;
    record.base_size = record.is_base ? 100 : 0;
    record.x = record.column * 18;
    record.y = record.row * 24;
    for (int d = 0; d < 6; ++d)
        record.vectors[d] = ((i >> d) & 1) != 0;
    return record;
}

std::vector<Cell_record> numbered_records(int count)
{
    std::vector<Cell_record> records;
    for (int i = 0; i < count; ++i)
        records.push_back(numbered_record(i));
    return records;
}

// Compares kind and records, and the header just for a new board, the kind that carries one.
// Deltas and the compact flag are not looked at, so this does not suit messages in the compact
// form.
bool same(const Board_message& a, const Board_message& b)
{
    return a.kind == b.kind && a.records == b.records &&
           (a.kind != Board_message::Kind::new_board || a.header == b.header);
}

// Everything a decoder made of some bytes: its messages in order and
// whether it ended on malformed bytes.
template <class Message>
struct Outcome {
    std::vector<Message> messages;
    bool malformed = false;
};

// Feeds bytes in pieces of the given size, as they might arrive.
template <class Decoder, class Get>
auto decode_all(std::string_view bytes, std::size_t piece, Get get)
{
    Decoder decoder;
    // The message type follows from what get returns. decay_t strips const and references, so the
    // vector holds values of its own that outlast the decoder.
    Outcome<std::decay_t<decltype(get(decoder))>> outcome;
    std::string_view pending;
    std::size_t next = 0;
    // Goes on while bytes are unfed or left over from a piece. A message may end before its piece
    // does, and the rest is then offered again before the next piece is cut, so decode is never
    // called here without input.
    while (next < bytes.size() || !pending.empty()) {
        if (pending.empty()) {
            pending = bytes.substr(next, piece);
            // Adds what substr really gave. Adding piece would wrap around for SIZE_MAX.
            next += pending.size();
        }
        const Decode_result result = decoder.decode(pending);
        // Must hold before remove_prefix, whose behaviour is undefined beyond the view's end.
        EXPECT_LE(result.consumed, pending.size());
        pending.remove_prefix(result.consumed);
        if (result.status == Decode_status::malformed) {
            outcome.malformed = true;
            return outcome;
        }
        if (result.status == Decode_status::message)
            outcome.messages.push_back(get(decoder));
        else
            EXPECT_TRUE(pending.empty()) << "more is needed, but not every byte was taken";
    }
    return outcome;
}

// Runs the server's side of decoding. The lambda returns the command by value, so each one is
// copied out before the next decode call can change it.
auto commands(std::string_view bytes, std::size_t piece = SIZE_MAX)
{
    return decode_all<Command_decoder>(bytes, piece, [](const Command_decoder& d) { return d.command(); });
}

// The same for the client's side. As the return type of the lambda is plain auto, a message is
// copied here too, records and all.
auto board_messages(std::string_view bytes, std::size_t piece = SIZE_MAX)
{
    return decode_all<Board_message_decoder>(bytes, piece, [](const Board_message_decoder& d) { return d.message(); });
}

// The braces fill the fields in order: kind, name, port, key code or mouse button, x, y and token.
// Equality covers a whole Command in the tests below, so fields a command does not use have to
// stay at zero or empty.
const Command asked_one{Command::Kind::one_connection, "", 0, 0, 0, 0, ""};
const Command asked_compact{Command::Kind::compact_boards, "", 0, 0, 0, 0, ""};
Command connect(std::string name, std::int32_t port) { return {Command::Kind::connect, std::move(name), port, 0, 0, 0, ""}; }
Command key(std::int32_t code, std::int32_t x, std::int32_t y) { return {Command::Kind::key, "", 0, code, x, y, ""}; }
Command mouse(std::int32_t button, std::int32_t x, std::int32_t y) { return {Command::Kind::mouse, "", 0, button, x, y, ""}; }
// Relies on a default Command being a disconnect; if the default kind changed, the tests that
// expect this value would fail.
const Command disconnect{};
const Command seat_wanted{Command::Kind::seat_wanted, "", 0, 0, 0, 0, ""};
Command seat_claim(std::string token) { return {Command::Kind::seat_claim, "", 0, 0, 0, 0, std::move(token)}; }

// Splits bytes in two at every boundary: the first part gives "need more"
// and takes it all, the second completes the message with the same result
// and the same total of bytes taken as the whole did.
// Every boundary of a short message; in a long one every boundary near its
// start and its end and a spread of those between.
std::vector<std::size_t> cuts_of(std::size_t size)
{
    std::vector<std::size_t> cuts;
    // For 10000 bytes this takes cuts 0 to 299, 9801 to 9999 and the multiples of 61 between them,
    // such as 305 and 9760. Without the thinning a whole board would be decoded again for each of
    // its many bytes. Up to 4096 bytes nothing is left out.
    for (std::size_t cut = 0; cut < size; ++cut)
        if (size <= 4096 || cut < 300 || cut + 200 > size || cut % 61 == 0)
            cuts.push_back(cut);
    return cuts;
}

// The caller gives the bytes taken from the undivided input, which may be fewer than all.
// "disconnect\n" has 11 bytes and 10 are taken: cut at 10, the first part still asks for more, and
// the second completes the command on seeing the line feed, taking 0 bytes. The sum is 10 both
// ways.
template <class Decoder, class Check>
void check_every_split(std::string_view bytes, std::size_t whole_consumed, Check check)
{
    for (const std::size_t cut : cuts_of(bytes.size())) {
        // Each cut gets its own decoder, so no state from an earlier split can complete the
        // message.
        Decoder decoder;
        const Decode_result first = decoder.decode(bytes.substr(0, cut));
        ASSERT_EQ(first.status, Decode_status::need_more) << "cut at " << cut;
        ASSERT_EQ(first.consumed, cut);
        const Decode_result second = decoder.decode(bytes.substr(cut));
        ASSERT_EQ(second.status, Decode_status::message) << "cut at " << cut;
        ASSERT_EQ(cut + second.consumed, whole_consumed) << "cut at " << cut;
        check(decoder);
    }
}

}  // namespace

TEST(Command_decoder, EveryCommandWholeSplitAndByteByByte)
{
    // The expected values are spelled out as plain numbers where the encoder is given names: the
    // three buttons are 0, 1 and 2, and the keys are the characters 'a' and 's'. The coordinates
    // reach 65535, and 0x10FFFF is the highest Unicode code point.
    const struct {
        std::string bytes;
        Command expected;
    } cases[] = {
        {encode_connect("tester", 40321), connect("tester", 40321)},
        {encode_mouse(button_left, 130, 250), mouse(0, 130, 250)},
        {encode_mouse(button_shift_left, 5, 6), mouse(1, 5, 6)},
        {encode_mouse(button_right, 0, 65535), mouse(2, 0, 65535)},
        {encode_key(key_attack, 990, 680), key('a', 990, 680)},
        {encode_key(key_scuttle, 65535, 4464), key('s', 65535, 4464)},
        {encode_key(0x10FFFF, 1, 2), key(0x10FFFF, 1, 2)},
        {encode_disconnect(), disconnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Command_decoder whole;
        const Decode_result result = whole.decode(c.bytes);
        ASSERT_EQ(result.status, Decode_status::message);
        // The line feed ends the last field and stays for the next read.
        EXPECT_EQ(result.consumed, c.bytes.size() - 1);
        EXPECT_EQ(whole.command(), c.expected);
        check_every_split<Command_decoder>(c.bytes, result.consumed,
                                           [&](const Command_decoder& d) { EXPECT_EQ(d.command(), c.expected); });
        // The line feed that ends the command is not taken with it, so decode_all offers it once
        // more. It then counts as white space and must not yield a second command.
        const auto one_by_one = commands(c.bytes, 1);
        EXPECT_EQ(one_by_one.messages, std::vector<Command>{c.expected});
        EXPECT_FALSE(one_by_one.malformed);
    }
}

// Pins down how forgiving the reader is. Anything that is not a known word is passed over,
// together with what follows it, and the same commands must come out whatever the size of the
// pieces. None of these inputs may end the stream.
TEST(Command_decoder, ReadsWordsAsTheServerDoes)
{
    // Longer than the 255 characters a word may have and still be kept. A name of this length is
    // therefore reported as too_long_word, not as its first 255 characters.
    const std::string too_long(300, 'n');
    // Most inputs end in a blank or line feed, because a last word or number is complete when the
    // character after it arrives. In "3abc" the number stops at the a, and abc is then skipped as
    // an unknown word. In "1\r2" the carriage return vanishes and the field is 12. After
    // "one-connection", a line feed behind the name gives port 0, while a number on that line is
    // still read as the port.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Command> expected;
    } cases[] = {
        {"several in one buffer", "key 97 1 2\nmouse 2 3 4\ndisconnect\n", {key(97, 1, 2), mouse(2, 3, 4), disconnect}},
        {"any white space between fields", "  \t\nmouse\n\n2   3\r\n\v\f4 ", {mouse(2, 3, 4)}},
        {"carriage returns dropped inside words and numbers", "dis\rconnect\r\nke\ry 1\r2 3 4 ", {disconnect, key(12, 3, 4)}},
        {"unknown words and their fields skipped", "hello 12 world disconnectx Key KEY disconnect ", {disconnect}},
        {"a number ends at the first other character", "key 1 2 3abc disconnect ", {key(1, 2, 3), disconnect}},
        {"signs", "mouse +2 -417 -0 ", {mouse(2, -417, 0)}},
        {"the 32-bit limits", "key 2147483647 -2147483648 0 ", {key(INT32_MAX, INT32_MIN, 0)}},
        {"a port that is no number counts as 0", "connect tester port disconnect ", {connect("tester", 0), disconnect}},
        {"a port out of range is the server's to refuse", "connect tester -1 connect t 70000 ", {connect("tester", -1), connect("t", 70000)}},
        {"a too long word matches nothing", too_long + "disconnect " + "x" + too_long + " disconnect ", {disconnect}},
        {"a command word with an endless tail is none", "connect" + std::string(100000, 'x') + " disconnect ", {disconnect}},
        {"a too long name", "connect " + too_long + " 5 ", {connect(std::string(too_long_word), 5)}},
        {"a name of exactly the longest word", "connect " + std::string(255, 'n') + " 5 ", {connect(std::string(255, 'n'), 5)}},
        // Only after "one-connection" may the port be left out; elsewhere the
        // line feed is white space like any other and the port is awaited.
        {"one connection lets the port go", "one-connection\nconnect tester\nkey 1 2 3 ", {asked_one, connect("tester", 0), key(1, 2, 3)}},
        {"one connection with a port", "one-connection connect tester 4 ", {asked_one, connect("tester", 4)}},
        {"one connection, a blank before the line feed", "one-connection connect t \r\n", {asked_one, connect("t", 0)}},
        {"one connection and compact boards", "one-connection\ncompact-boards\nconnect t\nkey 1 2 3 ",
         {asked_one, asked_compact, connect("t", 0), key(1, 2, 3)}},
        {"compact boards alone keeps the port", "compact-boards\nconnect t 7 ", {asked_compact, connect("t", 7)}},
        // The seat words come between the others and "connect"; a claim's
        // token is one word, whatever it holds.
        {"a seat asked for, one connection", "one-connection\ncompact-boards\nseat-wanted\nconnect t\n",
         {asked_one, asked_compact, seat_wanted, connect("t", 0)}},
        {"a seat claimed", "seat-claim 00ff00ff00ff00ff00ff00ff00ff00ff\nconnect t 7 ",
         {seat_claim("00ff00ff00ff00ff00ff00ff00ff00ff"), connect("t", 7)}},
        {"a claim takes the next word as its token", "seat-claim connect t 7 ", {seat_claim("connect")}},
        {"without it the port is awaited", "connect tester\n\n5 ", {connect("tester", 5)}},
        {"a half-sent connect is no command", "connect tester\n", {}},
        {"bytes above 127 are word characters", "\xC3\xA9 connect \xC3\xA9t\xC3\xA9 1 ", {connect("\xC3\xA9t\xC3\xA9", 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of three end inside words, numbers and signs at shifting places, which neither
        // whole input nor single bytes would do.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{SIZE_MAX}}) {
            const auto outcome = commands(c.bytes, piece);
            EXPECT_EQ(outcome.messages, c.expected) << "pieces of " << piece;
            EXPECT_FALSE(outcome.malformed);
        }
    }
}

TEST(Command_decoder, FieldsThatAreNoNumbersAreMalformed)
{
    // The fields of key and mouse are strict, unlike the port of connect, which becomes 0 when it
    // is no number. A field without digits, a lone sign, or a value outside 32 bits ends the
    // stream: -2147483649 is one below the lowest. Commands completed before the bad field are
    // still delivered.
    const struct {
        const char* bytes;
        std::vector<Command> before;
    } cases[] = {
        {"key 115 x 3\n", {}},
        {"mouse 2 10 -\n", {}},
        {"mouse - 1 2\n", {}},
        {"key 1 2 99999999999\n", {}},
        {"key 1 2 -2147483649\n", {}},
        {"disconnect key 1 2 +", {disconnect}},  // a sign and then nothing more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The added text starts with a blank, so a field at the end of a case, such as the lone
        // plus sign, is closed and can be judged.
        const auto outcome = commands(std::string(c.bytes) + " more", 1);
        EXPECT_TRUE(outcome.malformed);
        EXPECT_EQ(outcome.messages, c.before);
    }
}

TEST(Command_decoder, AnEndlessWordIsTakenPieceByPieceWithoutEndingTheStream)
{
    Command_decoder decoder;
    // Sent 256 times this makes one word of 1 MiB. The decoder has to take each piece in full and
    // ask for more, as a reader whose bytes are not taken could not go on.
    const std::string piece(4096, 'w');
    for (int i = 0; i < 256; ++i) {
        const Decode_result result = decoder.decode(piece);
        ASSERT_EQ(result.status, Decode_status::need_more);
        ASSERT_EQ(result.consumed, piece.size());
    }
    // The word ends at the blank; the tail of the long word was no command.
    const Decode_result result = decoder.decode("disconnect disconnect\n");
    ASSERT_EQ(result.status, Decode_status::message);
    // The first "disconnect" belongs to the long word and the second is the command, so 10 + 1 +
    // 10 = 21 bytes are taken and the line feed stays.
    EXPECT_EQ(result.consumed, std::string("disconnect disconnect").size());
}

TEST(Connect_reply_decoder, TheSlotNumber)
{
    const struct {
        std::string bytes;
        bool ok;
        std::int32_t slot;
    } cases[] = {
        {encode_connect_reply(0), true, 0},
        {encode_connect_reply(5), true, 5},
        {"\r\n  3\r\n", true, 3},
        {"x\n", false, 0},
        {"-\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Connect_reply_decoder decoder;
        // Feeds all but the last byte, one at a time. The bound is written as i + 1 so that it
        // could not wrap around for an empty string.
        for (std::size_t i = 0; i + 1 < c.bytes.size(); ++i) {
            const Decode_result early = decoder.decode(c.bytes.substr(i, 1));
            // A good reply may not be complete before its final byte, since another digit could
            // still follow. In "\r\n  3\r\n" even the carriage return after the 3 leaves the
            // number open, and the line feed closes it. A bad reply may be refused as soon as its
            // first wrong byte is seen.
            if (early.status != Decode_status::need_more) {
                EXPECT_FALSE(c.ok);
                break;
            }
        }
        const Decode_result last = decoder.decode(c.bytes.substr(c.bytes.size() - 1));
        if (c.ok) {
            EXPECT_EQ(last.status, Decode_status::message);
            EXPECT_EQ(decoder.slot(), c.slot);
        }
    }
}

TEST(Board_message_decoder, EveryMessageWholeSplitAndByteByByte)
{
    const auto board = numbered_records(board_records);
    const auto three = numbered_records(3);
    // The expected message lists its kind, header and records first. The remaining members stay
    // empty or false, as these messages are in the full form and carry no deltas.
    const struct {
        const char* name;
        std::string bytes;
        Board_message expected;
    } cases[] = {
        {"whole board, explore", encode_new_board({true, false}, board), {Board_message::Kind::new_board, {true, false}, board, {}, {}, false, {}}},
        {"whole board, hidden vectors", encode_new_board({false, true}, board), {Board_message::Kind::new_board, {false, true}, board, {}, {}, false, {}}},
        {"empty update", encode_update({}), {Board_message::Kind::update, {}, {}, {}, {}, false, {}}},
        {"update of three", encode_update(three), {Board_message::Kind::update, {}, three, {}, {}, false, {}}},
        {"update of every cell", encode_update(board), {Board_message::Kind::update, {}, board, {}, {}, false, {}}},
        {"shut-down", encode_shut_down(), {Board_message::Kind::shut_down, {}, {}, {}, {}, false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board_message_decoder whole;
        const Decode_result result = whole.decode(c.bytes);
        ASSERT_EQ(result.status, Decode_status::message);
        // A message with records ends with its last byte; shut-down leaves its line feed.
        EXPECT_EQ(result.consumed, c.expected.kind == Board_message::Kind::shut_down ? c.bytes.size() - 1 : c.bytes.size());
        EXPECT_TRUE(same(whole.message(), c.expected));
        // The whole boards are long, so cuts_of picks a part of their boundaries. The ASSERT
        // inside the lambda leaves just the lambda, and the remaining cuts are still tried.
        check_every_split<Board_message_decoder>(
            c.bytes, result.consumed, [&](const Board_message_decoder& d) { ASSERT_TRUE(same(d.message(), c.expected)); });
        const auto one_by_one = board_messages(c.bytes, 1);
        // Guards the access to the first message below. For shut-down it also shows that the line
        // feed left behind does not become a message.
        ASSERT_EQ(one_by_one.messages.size(), 1u);
        EXPECT_TRUE(same(one_by_one.messages[0], c.expected));
        EXPECT_FALSE(one_by_one.malformed);
    }
}

TEST(Board_message_decoder, ReadsWordsAsTheClientDoes)
{
    const auto one = numbered_records(1);
    // An empty update and an update of one have heads of equal length, as the counts 0 and 1 are
    // one digit each. Cutting off that length leaves the bytes of the single record.
    const std::string record = encode_update(one).substr(encode_update({}).size());
    const std::string too_long(300, 'u');
    // Words match as a whole and by case, so "New-board" and "update-board2" are skipped, and so
    // is the number between them. White space and carriage returns are free in the text part, but
    // once the count's line has ended each byte belongs to a record. The last case puts a carriage
    // return at byte 20 of the record, and the record must still come out equal.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Board_message::Kind> kinds;
        std::size_t records;  // in the last message
    } cases[] = {
        {"unknown words and near misses skipped",
         "hello new-boardx 17 New-board update-board2 shut-downs update-board\n0\n", {Board_message::Kind::update}, 0},
        {"the switches and count may share the word's line", "update-board 1\n" + record, {Board_message::Kind::update}, 1},
        {"blank lines and carriage returns in the text", "\r\nupdate-board\r\n\r\n1 \t\r\n" + record, {Board_message::Kind::update}, 1},
        {"a signed count with leading zeros", "update-board\n+0001\n" + record, {Board_message::Kind::update}, 1},
        {"a too long word matches nothing", too_long + "shut-down shut-down\n", {Board_message::Kind::shut_down}, 0},
        {"messages back to back", encode_update(one) + encode_update({}) + encode_shut_down(),
         {Board_message::Kind::update, Board_message::Kind::update, Board_message::Kind::shut_down}, 0},
        // A carriage return inside a record is data (here in the padding), not dropped.
        {"records are binary", "update-board\n1\n" + record.substr(0, 20) + "\r" + record.substr(21),
         {Board_message::Kind::update}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{SIZE_MAX}}) {
            const auto outcome = board_messages(c.bytes, piece);
            std::vector<Board_message::Kind> kinds;
            for (const Board_message& m : outcome.messages)
                kinds.push_back(m.kind);
            EXPECT_EQ(kinds, c.kinds) << "pieces of " << piece;
            EXPECT_FALSE(outcome.malformed);
            // Checked first because back() on an empty vector is undefined; a missing message has
            // already failed the comparison of kinds.
            if (!outcome.messages.empty()) {
                EXPECT_EQ(outcome.messages.back().records.size(), c.records);
                if (c.records == 1) {
                    EXPECT_EQ(outcome.messages.back().records[0], one[0]);
                }
            }
        }
    }
}

TEST(Board_message_decoder, MalformedCountsSwitchesLinesAndMagic)
{
    const auto one = numbered_records(1);
    const std::string record = encode_update(one).substr(encode_update({}).size());
    // The magic starts at the first byte of a record, so changing that byte is enough to spoil it.
    std::string wrong_magic = record;
    wrong_magic[0] = 'X';
    // The count may be 0 to 1540 and stands alone on its line; each switch is 0 or 1. In the
    // shifted case the extra line feed moves the second record by one byte, so its magic is not
    // where the decoder looks. The good first record must not come out as a message either.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"negative count", "update-board\n-1\n"},
        {"more records than cells", "update-board\n1541\n"},
        {"count beyond 32 bits", "update-board\n99999999999\n"},
        {"count no number", "update-board\nx\n"},
        {"count a lone sign", "update-board\n-\n"},
        {"more on the count's line", "update-board\n1 2\n" + record},
        {"count's line too long", "update-board\n1" + std::string(256, ' ') + "\n" + record},
        {"switch 2", "new-board\n2 0\n"},
        {"switch no number", "new-board\n1 x\n"},
        {"switch negative", "new-board\n-1 0\n"},
        {"wrong magic", "update-board\n1\n" + wrong_magic},
        {"second record shifted", "update-board\n2\n" + record + "\n" + record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{SIZE_MAX}}) {
            // The zero bytes give a decoder that let the fault pass something to read on with, so
            // that it cannot look right by merely running out of input.
            const auto outcome = board_messages(c.bytes + std::string(200, '\0'), piece);
            EXPECT_TRUE(outcome.malformed) << "pieces of " << piece;
            EXPECT_TRUE(outcome.messages.empty());
        }
    }
}

TEST(Board_message_decoder, CountsUpToEveryCellAreFine)
{
    const auto board = numbered_records(board_records);
    // Takes the records from an encoded board by cutting off "new-board\n" and "0 0\n", which are
    // 10 + 4 = 14 bytes, and puts them behind an update's head. This works because both messages
    // write records alike. The count of 1540 is the largest allowed; the test above has 1541
    // refused.
    const auto outcome = board_messages("update-board\n1540\n" + encode_new_board({}, board).substr(14));
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].records, board);
}

namespace {

// Feeds bytes in pieces to a decoder that leaves records in place, as the
// client's reader does, and calls seen(decoder, input piece) at each
// message; after each "need more", checks that the bytes the decoder still
// waits for never pass the end of the message under way, where ends holds
// the offsets at which each message ends: the reader sleeps until they
// are in.
template <class Seen>
Decode_status read_in_place(std::string_view bytes, std::size_t piece, const std::vector<std::size_t>& ends,
                            Seen seen, bool compact = false)
{
    Board_message_decoder decoder(true, Records::in_place);
    if (compact)
        decoder.use_compact();
    // Counts the bytes of the pieces already done, so offset + used is the position in the whole
    // stream. That is what ends is measured in.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::string_view part = bytes.substr(offset, piece);
        std::size_t used = 0;
        while (used < part.size()) {
            const Decode_result result = decoder.decode(part.substr(used));
            used += result.consumed;
            if (result.status == Decode_status::malformed)
                return result.status;
            if (result.status == Decode_status::message) {
                EXPECT_TRUE(decoder.message().records.empty()) << "records decoded though left in place";
                // Called before the next decode and while the piece is at hand, since the record
                // bytes may lie in that piece.
                seen(decoder, part);
                continue;
            }
            // upper_bound finds the first end beyond the position, so a message that ends exactly
            // here counts as finished. With ends 100 and 250 and position 100, the next end is 250
            // and the wait may be 150 bytes at most. Past the last end nothing is known to follow,
            // and just one byte may be asked for.
            const auto end = std::upper_bound(ends.begin(), ends.end(), offset + used);
            const std::size_t left = end == ends.end() ? 1 : *end - (offset + used);
            // A wait for no bytes would give the reader nothing to sleep for, while one past the
            // end of the message could hold back a message that is already complete.
            EXPECT_GE(decoder.bytes_to_come(), 1u);
            EXPECT_LE(decoder.bytes_to_come(), left) << "at " << offset + used;
        }
        offset += part.size();
    }
    // Reached when the stream was read through without malformed bytes, even if the last call
    // completed a message.
    return Decode_status::need_more;
}

}  // namespace

TEST(Board_message_decoder, RecordsLeftInPlaceAreTheirBytesWholeOrGatheredAndTheWaitStopsAtTheMessage)
{
    const auto board = numbered_records(board_records);
    const auto three = numbered_records(3);
    const std::string first = encode_update(three);
    const std::string second = encode_new_board({true, false}, board);
    const std::string third = "say 1 hi\n" + encode_update({}) + encode_shut_down();
    const std::string stream = first + second + third;
    // The short messages at the end share one limit, the end of the stream. The close check on the
    // wait is thus made for the two messages that carry records.
    const std::vector<std::size_t> ends{first.size(), first.size() + second.size(), stream.size()};
    // Records are the last part of a message, so their bytes are found by counting back from its
    // end, whatever the length of the text before them.
    const std::string wanted[] = {first.substr(first.size() - 3 * record_size),
                                  second.substr(second.size() - board_records * record_size)};
    // In one piece the records can be used where they are. In small pieces they are spread over
    // several calls and the decoder has to gather them, and the bytes must be the same either way.
    for (const std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{100}, std::size_t{64 * 1024}}) {
        SCOPED_TRACE(piece);
        int boards = 0;
        read_in_place(stream, piece, ends, [&](const Board_message_decoder& d, std::string_view part) {
            const Board_message& m = d.message();
            if (m.kind != Board_message::Kind::new_board && m.kind != Board_message::Kind::update)
                return;
            // Fetched inside the callback, before decoding goes on, because the span does not own
            // the bytes it points to.
            const std::span<const unsigned char> got = d.record_bytes().bytes;
            if (m.kind == Board_message::Kind::update && got.empty())
                return;  // the empty update
            // The two messages with records come in the order of the list: the update of three,
            // then the board. The extension line, the empty update and the shut-down have returned
            // above and do not move the counter.
            const std::string& expected = wanted[boards++];
            ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(got.data()), got.size()), expected);
            // Whole in one piece: read where they lie, not copied.
            const auto* from = reinterpret_cast<const unsigned char*>(part.data());
            if (part.size() >= stream.size()) {
                EXPECT_TRUE(got.data() >= from && got.data() < from + part.size());
            }
        });
        EXPECT_EQ(boards, 2);
    }
}

TEST(Board_message_decoder, ARecordWithoutItsMagicStopsTheStreamAtItsEndHoweverTheBytesCome)
{
    const auto board = numbered_records(board_records);
    // Breaks the first, a middle and the last record in turn, so the check is shown to cover the
    // whole board and not just where the records begin.
    for (const std::size_t broken : {std::size_t{0}, std::size_t{700}, std::size_t{board_records - 1}}) {
        std::string bytes = encode_new_board({}, board);
        // Counts back from the end over the records that are left, the broken one included. For
        // the last record that is one record_size before the end.
        const std::size_t record_at = bytes.size() - (board_records - broken) * record_size;
        bytes[record_at] = 'X';
        for (const std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{1000}}) {
            SCOPED_TRACE(std::to_string(broken) + " in pieces of " + std::to_string(piece));
            Board_message_decoder decoder(false, Records::in_place);
            std::size_t offset = 0;
            // Starts as a request for more so that the loop is entered; any other status ends it
            // and is kept for the checks below.
            Decode_result result{Decode_status::need_more, 0};
            while (offset < bytes.size() && result.status == Decode_status::need_more) {
                const std::string_view part = std::string_view(bytes).substr(offset, piece);
                result = decoder.decode(part);
                // Moves by the bytes taken, not by the size of the piece, so the offset shows
                // exactly where the decoder stopped.
                offset += result.consumed;
            }
            EXPECT_EQ(result.status, Decode_status::malformed);
            // The stream stops at the end of the broken record, neither at its first byte nor at
            // the end of the piece. A decoder that checked a board's magic just once it was
            // complete would have taken more bytes.
            EXPECT_EQ(offset, record_at + record_size);
        }
    }
}

TEST(Board_message_decoder, TheCompactWaitStopsAtTheMessageToo)
{
    std::vector<Cell_delta> deltas;
    // Cells take turns between all fields, 3 + 9 = 12 bytes, and the owner alone, 3 + 1 = 4 bytes.
    // The bytes left therefore do not follow from the count, and the decoder may ask for no more
    // than is certain to come. The highest index is 39 * 37 = 1443, which is on the board without
    // a modulo.
    for (int i = 0; i < 40; ++i)
        deltas.push_back({static_cast<std::uint16_t>(i * 37), static_cast<std::uint8_t>(i % 2 ? compact_owner : compact_fields),
                          {1, 2560, 1, 25600, 9, -300}});
    // Nearly all cells are at their reset values and take one byte, the mask 0, so the board is
    // about as short as it can be. A wait that reckoned with larger cells would run past its end.
    std::vector<Compact_cell> cells(board_records);
    cells[3].owner = 2;
    const std::string first = encode_compact_update(deltas);
    const std::string second = encode_compact_new_board({false, false}, cells);
    const std::string stream = first + second;
    const std::vector<std::size_t> ends{first.size(), stream.size()};
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
        SCOPED_TRACE(piece);
        int messages = 0;
        // The checks of the wait are made inside read_in_place. Its status is not used here, as
        // malformed bytes would show in the number of messages.
        read_in_place(stream, piece, ends, [&](const Board_message_decoder&, std::string_view) { ++messages; }, true);
        EXPECT_EQ(messages, 2);
    }
}
