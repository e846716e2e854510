/*
 * Turns a game's header and messages into bytes and reads them back, each part closed by its own
 * checksum. The writer's put and the reader's Cursor agree on field order and widths only by being
 * written alike, so a changed field must change in both. read_replay moves one cursor through the
 * header and then record by record, and keeps what it read before the first damage. The records it
 * returns are views, so the file's bytes must outlive them.
 */
#include "protocol/replay_file.h"

#include "protocol/player_name.h"

#include <algorithm>

namespace hexmarch::protocol {

namespace {

constexpr std::size_t most_players = 6;
constexpr std::size_t record_head = 4 + 1 + 4;
constexpr std::size_t crc_size = 4;

// Each entry is what eight shifts, low bit first, make of one byte value, so crc32 can take a byte
// per step instead of a bit.
std::array<std::uint32_t, 256> crc_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Low byte first: put(out, 0x0102, 2) appends 02, then 01. Bits of the value above the given width
// are dropped.
void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads little-endian numbers from the front of a view, never past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes(bytes) {}
    // Subtracting avoids the wrap that at + count could have with a huge count. It holds as long
    // as at never passes the end, so each take must follow a has that covers it.
    bool has(std::size_t count) const { return bytes.size() - at >= count; }
    std::uint64_t take(int count)
    {
        std::uint64_t value = 0;
        // Without the cast through unsigned char, a byte of 0x80 or more could be sign-extended
        // and set all the higher bits of the value.
        for (int i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += count;
        return value;
    }
    std::string_view take_bytes(std::size_t count)
    {
        const auto part = bytes.substr(at, count);
        at += count;
        return part;
    }
    std::size_t offset() const { return at; }

private:
    std::string_view bytes;
    std::size_t at = 0;
};

bool is_flag(std::uint64_t value) { return value <= 1; }

// The header's fields, or the problem with them.
std::optional<std::string> read_header(Cursor& in, Replay_header& header)
{
    if (!in.has(replay_magic.size()) || in.take_bytes(replay_magic.size()) != replay_magic)
        return "not a replay file";
    // Version 2, start time 8, speed 1, flags 6, bases 1, time limit 2 and player count 1: 21
    // bytes, so this one check covers every take down to the count.
    if (!in.has(2 + 8 + 1 + 6 + 1 + 2 + 1))
        return "the header is cut short";
    if (in.take(2) != replay_version)
        return "a replay of another version";
    header.start_seconds = static_cast<std::int64_t>(in.take(8));
    header.speed = static_cast<std::uint8_t>(in.take(1));
    std::array<std::uint64_t, 6> flags{};
    for (auto& flag : flags)
        flag = in.take(1);
    if (!std::all_of(flags.begin(), flags.end(), is_flag))
        return "the header's options are damaged";
    header.explore = flags[0] != 0;
    header.hide_enemy_vectors = flags[1] != 0;
    header.attrition = flags[2] != 0;
    header.disrupt = flags[3] != 0;
    header.group_bases = flags[4] != 0;
    header.compact = flags[5] != 0;
    header.bases = static_cast<std::uint8_t>(in.take(1));
    header.time_limit_minutes = static_cast<std::uint16_t>(in.take(2));
    const auto count = in.take(1);
    if (count > most_players)
        return "the header's players are damaged";
    for (std::uint64_t n = 0; n < count; ++n) {
        if (!in.has(2))
            return "the header is cut short";
        Replay_player_entry entry;
        entry.side = static_cast<std::uint8_t>(in.take(1));
        const auto length = in.take(1);
        if (!in.has(length))
            return "the header is cut short";
        entry.name = in.take_bytes(length);
        // An empty name is accepted because the encoder writes one in place of a name that is not
        // usable.
        if (entry.side >= most_players || (!entry.name.empty() && !usable_name(entry.name)))
            return "the header's players are damaged";
        header.players.push_back(std::move(entry));
    }
    return std::nullopt;
}

bool known_kind(std::uint64_t kind)
{
    return kind == static_cast<std::uint8_t>(Replay_kind::whole_board) ||
           kind == static_cast<std::uint8_t>(Replay_kind::update) || kind == static_cast<std::uint8_t>(Replay_kind::line);
}

}  // namespace

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc)
{
    static const auto table = crc_table();
    // The inversions on entry and exit cancel between chained calls, so crc32(b, crc32(a)) equals
    // the checksum of a followed by b. The text "123456789" gives 0xcbf43926.
    crc = ~crc;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string encode_replay_header(const Replay_header& header)
{
    std::string out(replay_magic);
    put(out, replay_version, 2);
    put(out, static_cast<std::uint64_t>(header.start_seconds), 8);
    put(out, header.speed, 1);
    for (const bool flag :
         {header.explore, header.hide_enemy_vectors, header.attrition, header.disrupt, header.group_bases, header.compact})
        put(out, flag ? 1 : 0, 1);
    put(out, header.bases, 1);
    put(out, header.time_limit_minutes, 2);
    // Entries past the sixth are dropped, since read_header refuses a larger count.
    const std::size_t count = std::min(header.players.size(), most_players);
    put(out, count, 1);
    for (std::size_t n = 0; n < count; ++n) {
        const auto& entry = header.players[n];
        // Only a name that a reader will take goes in; any other reads as "Player N".
        const std::string_view name = usable_name(entry.name) ? std::string_view(entry.name) : std::string_view();
        put(out, entry.side, 1);
        put(out, name.size(), 1);
        out += name;
    }
    // The checksum is worked out before put appends to out, so it covers everything from the magic
    // to the last name and not itself.
    put(out, crc32(out), 4);
    return out;
}

// The payload must not exceed replay_longest_record and times must not decrease from record to
// record, or read_replay stops there.
void append_replay_record(std::string& out, std::uint32_t time_ms, Replay_kind kind, std::string_view bytes)
{
    // out may already hold the header and earlier records; the checksum must start at this record
    // alone.
    const std::size_t start = out.size();
    put(out, time_ms, 4);
    put(out, static_cast<std::uint8_t>(kind), 1);
    put(out, bytes.size(), 4);
    out += bytes;
    put(out, crc32(std::string_view(out).substr(start)), 4);
}

Replay_contents read_replay(std::string_view file)
{
    Replay_contents contents;
    Cursor in(file);
    if (const auto problem = read_header(in, contents.header)) {
        // read_header may have filled some fields before it failed; the reset leaves only
        // defaults.
        contents.header = {};
        contents.damage_offset = 0;
        contents.damage = *problem;
        return contents;
    }
    // Taken before the stored checksum is read, so that the sum runs over exactly the bytes ahead
    // of it.
    const std::size_t header_size = in.offset();
    const bool whole = in.has(crc_size);
    if (!whole || in.take(crc_size) != crc32(file.substr(0, header_size))) {
        contents.header = {};
        contents.damage_offset = 0;
        contents.damage = whole ? "the header is damaged" : "the header is cut short";
        return contents;
    }
    std::uint32_t last_time = 0;
    // Used with a comma in the returns below: the damage is noted first, then contents is returned
    // with the sound records before it.
    const auto damaged = [&](std::size_t at, std::string text) {
        contents.damage_offset = at;
        contents.damage = std::move(text);
    };
    // A file that ends right after a record leaves the loop with no damage, while even one byte
    // more counts as a record cut short.
    while (in.has(1)) {
        const std::size_t start = in.offset();
        if (!in.has(record_head))
            return damaged(start, "a record is cut short"), contents;
        const auto time_ms = static_cast<std::uint32_t>(in.take(4));
        const auto kind = in.take(1);
        const auto length = in.take(4);
        if (!known_kind(kind) || length > replay_longest_record)
            return damaged(start, "a record is damaged"), contents;
        if (!in.has(length + crc_size))
            return damaged(start, "a record is cut short"), contents;
        const auto bytes = in.take_bytes(length);
        const auto crc = static_cast<std::uint32_t>(in.take(crc_size));
        // With a payload of 5 bytes the record takes 9 + 5 + 4 = 18 bytes, and the checksum covers
        // the first 14.
        if (crc != crc32(file.substr(start, record_head + length)))
            return damaged(start, "a record is damaged"), contents;
        // Equal times pass, so several messages can share a millisecond.
        if (time_ms < last_time)
            return damaged(start, "a record goes back in time"), contents;
        last_time = time_ms;
        contents.records.push_back({time_ms, static_cast<Replay_kind>(kind), bytes, start});
    }
    return contents;
}

}  // namespace hexmarch::protocol
