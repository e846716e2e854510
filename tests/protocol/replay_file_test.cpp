// The replay file on bytes: a header and records read back as written, the
// layout of a record checked by hand, and the damage the reader must stop at.
#include "protocol/replay_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace hexmarch::protocol;

namespace {

Replay_header sample_header()
{
    Replay_header header;
    header.start_seconds = 1798223400;  // 2026-12-25 18:30 UTC
    header.speed = 10;
    header.explore = false;
    header.hide_enemy_vectors = true;
    header.disrupt = true;
    header.compact = true;
    header.bases = 3;
    header.time_limit_minutes = 45;
    // The gap between slots 0 and 4 catches a reader that numbers players by their place in the
    // list, for Zed would then come back as 1.
    header.players = {{0, "Ann"}, {4, "Zed"}};
    return header;
}

// The second and third records share the time 400, so equal times must read as sound. The damage
// cases take their offsets from these records, so a change to the texts moves what those cases
// hit.
std::string sample_file()
{
    std::string file = encode_replay_header(sample_header());
    append_replay_record(file, 0, Replay_kind::whole_board, "new-board 0 1\n");
    append_replay_record(file, 400, Replay_kind::update, "update-board 0\n");
    append_replay_record(file, 400, Replay_kind::line, "side-out 4\n");
    append_replay_record(file, 800, Replay_kind::line, "game-over 0\n");
    return file;
}

TEST(Replay_file, ReadsBackWhatWasWritten)
{
    const std::string file = sample_file();
    const Replay_contents contents = read_replay(file);
    EXPECT_EQ(contents.header, sample_header());
    EXPECT_FALSE(contents.damage_offset) << contents.damage;
    ASSERT_EQ(contents.records.size(), 4u);
    EXPECT_EQ(contents.records[0].kind, Replay_kind::whole_board);
    EXPECT_EQ(contents.records[0].bytes, "new-board 0 1\n");
    EXPECT_EQ(contents.records[2].time_ms, 400u);
    EXPECT_EQ(contents.records[2].bytes, "side-out 4\n");
    EXPECT_EQ(contents.records[3].kind, Replay_kind::line);
}

// Nine bytes come before the text: four of time, one of kind and four of length. With the two
// bytes of "ab" and four of CRC this record takes 15 bytes.
TEST(Replay_file, RecordLayoutIsLittleEndianWithItsCrc)
{
    std::string record;
    append_replay_record(record, 0x01020304, Replay_kind::update, "ab");
    // The length field needs its explicit 4, since a string built from a plain literal ends at the
    // first zero byte and would lose three of the four.
    const std::string head = std::string("\x04\x03\x02\x01", 4) + "\x02" + std::string("\x02\0\0\0", 4) + "ab";
    // This check is fatal because substr below throws when the record is shorter than the head.
    ASSERT_EQ(record.substr(0, head.size()), head);
    const std::uint32_t crc = crc32(head);
    std::string tail;
    for (int i = 0; i < 4; ++i)
        tail += static_cast<char>((crc >> (8 * i)) & 0xff);
    EXPECT_EQ(record.substr(head.size()), tail);
    // The check value every CRC-32 of this polynomial gives.
    EXPECT_EQ(crc32("123456789"), 0xcbf43926u);
}

TEST(Replay_file, UnusableNamesAreLeftOutOfTheHeader)
{
    Replay_header header;
    header.players = {{1, "a b"}, {2, "connect"}, {3, "../../x"}};
    const Replay_contents contents = read_replay(encode_replay_header(header));
    // The slots must survive with only their names blanked. Without the size check the loop would
    // also pass on an empty list.
    ASSERT_EQ(contents.header.players.size(), 3u);
    for (const auto& entry : contents.header.players)
        EXPECT_EQ(entry.name, "");
}

TEST(Replay_file, StopsAtTheFirstDamage)
{
    const std::string whole = sample_file();
    const std::size_t header_size = encode_replay_header(sample_header()).size();
    const std::size_t second = read_replay(whole).records[1].offset;
    const std::size_t third = read_replay(whole).records[2].offset;
    // Each call damages one byte of a fresh copy, so the cases do not add up.
    const auto changed = [&](std::size_t at, char value) {
        std::string file = whole;
        file[at] = value;
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        std::size_t records;
        std::size_t offset;
        const char* damage;
    };
    // The offset is where the damaged record starts, not the damaged byte: second + 12 is nine
    // head bytes plus three, the fourth character of the text, yet second is reported. Cutting at
    // third - 6 takes the CRC and the last two characters. A top length byte of 0x7f claims over
    // two billion bytes and must count as damaged, not cut short, so the bound is checked before
    // the bytes that are left. In the same way a bad option gets its own message although the
    // header's CRC no longer fits either.
    const Case cases[] = {
        {"empty", "", 0, 0, "not a replay file"},
        {"another magic", changed(0, 'X'), 0, 0, "not a replay file"},
        {"another version", changed(8, 9), 0, 0, "a replay of another version"},
        {"an option neither 0 nor 1", changed(19, 2), 0, 0, "the header's options are damaged"},
        {"a form neither 0 nor 1", changed(24, 2), 0, 0, "the header's options are damaged"},
        {"seven players", changed(28, 7), 0, 0, "the header's players are damaged"},
        {"header cut short", whole.substr(0, header_size - 2), 0, 0, "the header is cut short"},
        {"header's crc", changed(header_size - 1, '\x55'), 0, 0, "the header is damaged"},
        {"record cut in its head", whole.substr(0, second + 3), 1, second, "a record is cut short"},
        {"record cut in its bytes", whole.substr(0, third - 6), 1, second, "a record is cut short"},
        {"record cut in its crc", whole.substr(0, third - 1), 1, second, "a record is cut short"},
        {"record's bytes changed", changed(second + 12, 'X'), 1, second, "a record is damaged"},
        {"unknown kind", changed(second + 4, 9), 1, second, "a record is damaged"},
        {"length past the bound", changed(second + 8, '\x7f'), 1, second, "a record is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Replay_contents contents = read_replay(c.file);
        EXPECT_EQ(contents.records.size(), c.records);
        ASSERT_TRUE(contents.damage_offset);
        EXPECT_EQ(*contents.damage_offset, c.offset);
        EXPECT_EQ(contents.damage, c.damage);
    }
}

// Both records are whole and carry matching CRCs, so the step from 800 back to 400 is the only
// thing wrong.
TEST(Replay_file, TimeThatGoesBackIsDamage)
{
    std::string file = encode_replay_header(sample_header());
    append_replay_record(file, 800, Replay_kind::whole_board, "new-board 0 1\n");
    // Taken before the append, the size is the offset at which the next record will start.
    const std::size_t second = file.size();
    append_replay_record(file, 400, Replay_kind::update, "update-board 0\n");
    const Replay_contents contents = read_replay(file);
    EXPECT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.damage_offset, second);
    EXPECT_EQ(contents.damage, "a record goes back in time");
}

}  // namespace
