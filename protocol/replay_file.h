#pragma once
// The replay file's layout, its one home: the server writes a game with the
// encoders here and the window reads it back with read_replay. Pure
// functions over bytes; any thread.
//
// A file is a header, then records in the order they happened:
//
//   header:  magic (8 bytes), version (u16), start time (i64, seconds since
//            1970 UTC), the game's clock speed (u8), the options (explore,
//            hidden vectors, attrition, disrupt, grouped bases: u8 0/1
//            each), the boards' form (u8: 1 compact, 0 full), bases u8,
//            the time limit in minutes u16, the players (a
//            count u8 of at most 6, then each: side u8, name length u8,
//            name), and a CRC-32 of all that.
//   record:  game time in milliseconds (u32), kind (u8), length (u32), the
//            bytes, and a CRC-32 of the four.
//
// Numbers are little-endian. A record's bytes are one message exactly as a
// spectator's connection carries it, in the header's form (compact_cell.h,
// or 64-byte records): a whole board, an update, or an extension line (a
// side out, time up, the game over or stopped). A whole board comes first and then every so often, so that a
// reader can start from the last one before any moment.
//
// The reader is bounded: it keeps views into the bytes it is given, checks
// every length against replay_longest_record before it looks, and stops at
// the first record that is cut short, fails its CRC, has an unknown kind or
// goes back in time, saying where.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch::protocol {

inline constexpr std::string_view replay_magic = "HXMRPLAY";
inline constexpr std::uint16_t replay_version = 1;
// A whole board is the longest message (1540 records and its head).
inline constexpr std::uint32_t replay_longest_record = 128 * 1024;
inline constexpr std::string_view replay_extension = ".hexreplay";

enum class Replay_kind : std::uint8_t { whole_board = 1, update = 2, line = 3 };

struct Replay_player_entry {
    std::uint8_t side = 0;
    std::string name;  // as usable_name allows, or empty: "Player N"
    friend bool operator==(const Replay_player_entry&, const Replay_player_entry&) = default;
};

struct Replay_header {
    std::int64_t start_seconds = 0;  // UTC
    std::uint8_t speed = 1;
    bool explore = true;
    bool hide_enemy_vectors = false;
    bool attrition = true;
    bool disrupt = false;
    bool group_bases = true;
    bool compact = false;  // the boards' form
    std::uint8_t bases = 2;
    std::uint16_t time_limit_minutes = 0;
    std::vector<Replay_player_entry> players;
    friend bool operator==(const Replay_header&, const Replay_header&) = default;
};

struct Replay_record {
    std::uint32_t time_ms = 0;
    Replay_kind kind = Replay_kind::line;
    std::string_view bytes;  // into the reader's input
    std::size_t offset = 0;  // where the record starts in the file
};

struct Replay_contents {
    Replay_header header;
    std::vector<Replay_record> records;
    // The first damage, when the file does not end cleanly after a record:
    // where, and what, in a few words.
    std::optional<std::size_t> damage_offset;
    std::string damage;
};

std::string encode_replay_header(const Replay_header& header);
void append_replay_record(std::string& out, std::uint32_t time_ms, Replay_kind kind, std::string_view bytes);

// Never throws for what the bytes hold; a file whose header cannot be read
// has no records and its damage at offset 0.
Replay_contents read_replay(std::string_view file);

// CRC-32 (the polynomial of zlib and PNG).
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace hexmarch::protocol
