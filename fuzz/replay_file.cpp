// A replay file over any bytes, and the same bytes laid out as the records
// of a file with a good header and sums, so that the player's messages are
// reached past the checks: the reader keeps within the bytes, its records
// encode back to the file up to the damage, and the player opens, plays,
// seeks and tells its state without failing, within the length it names.

#include "client/replay_player.h"
#include "fuzz/fuzz_support.h"
#include "protocol/replay_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace hexmarch;

// Each record: a byte whose low bits choose the kind and high bits the
// time's step, three bytes of length, then its bytes (what is left, when
// fewer).
std::string as_records(std::string_view bytes)
{
    protocol::Replay_header header;
    header.compact = !bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0;
    std::string file = protocol::encode_replay_header(header);
    std::uint32_t time_ms = 0;
    const auto byte = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])); };
    while (bytes.size() >= 4) {
        const auto kind = static_cast<unsigned>(byte(0));
        std::size_t length = byte(1) | byte(2) << 8 | byte(3) << 16;
        bytes.remove_prefix(4);
        length = std::min(length, bytes.size());
        time_ms += (kind >> 2) * 100u;
        protocol::append_replay_record(file, time_ms, static_cast<protocol::Replay_kind>(1 + kind % 3),
                                       bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return file;
}

void check(const std::string& file)
{
    const protocol::Replay_contents contents = protocol::read_replay(file);
    std::uint32_t last = 0;
    for (const auto& record : contents.records) {
        if (record.bytes.data() < file.data() || record.bytes.data() + record.bytes.size() > file.data() + file.size() ||
            record.time_ms < last)
            std::abort();
        last = record.time_ms;
    }
    if (contents.damage_offset == std::size_t{0}) {
        if (!contents.records.empty())
            std::abort();
    } else {
        std::string again = protocol::encode_replay_header(contents.header);
        for (const auto& record : contents.records)
            protocol::append_replay_record(again, record.time_ms, record.kind, record.bytes);
        const std::size_t end = contents.damage_offset ? *contents.damage_offset : file.size();
        if (again != std::string_view(file).substr(0, end))
            std::abort();
    }

    fuzz::Fp_traps_on traps;
    Replay_player player(file);
    const std::uint32_t length = player.length_ms();
    player.set_speed(16);
    player.advance(std::chrono::milliseconds(2500));
    player.seek(length / 2);
    player.play_to(length);
    if (player.position_ms() > length || !player.at_end())
        std::abort();
    player.seek(0);
    player.seek(length + 1000);
    if (player.position_ms() != length)
        std::abort();
    if (player.state_text().empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    check(as_records(bytes));
    return 0;
}
