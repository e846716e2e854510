/*
 * Turns a byte stream, cut at arbitrary points, into whole board messages. decode runs a state
 * machine: the text stages read the message's word and numbers, expect_records readies the run
 * that follows, and then either take_records collects full records or the cell reader delivers
 * compact cells. Whatever is half read stays in members, so the next call goes on where the last
 * one stopped. A finished, malformed or dropped message leads back through expect_word, and the
 * search for a known word starts again after it.
 */
#include "protocol/board_message_decoder.h"

#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <algorithm>
#include <cstring>

namespace hexmarch::protocol {

Board_message_decoder::Board_message_decoder(bool extensions, Records records)
    : read_extensions(extensions), decode_records(records == Records::decoded)
{
    expect_word();
}

bool Board_message_decoder::start_extension(const std::string& word)
{
    // With extensions off the word is not claimed, so decode passes over it and the fields after
    // it as unknown words.
    if (!read_extensions)
        return false;
    for (const Extension_line& entry : extension_lines) {
        if (word == entry.word) {
            current.extension = entry.word;
            extension_fields = entry.fields;
            line.clear();
            stage = Stage::extension;
            return true;
        }
    }
    return false;
}

bool Board_message_decoder::end_extension()
{
    // Done before the field count is checked: a line with the wrong number of fields yields no
    // message, and decode still goes on at the next word.
    expect_word();
    current.fields.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\v\f", at);
        if (start == std::string::npos)
            break;
        // The last field may have no blank after it; find_first_of then gives npos, which min
        // turns into the line's end. In "3 ab" the second field starts at 2 and stops at 4.
        const std::size_t stop = std::min(line.find_first_of(" \t\v\f", start), line.size());
        current.fields.push_back(line.substr(start, stop - start));
        at = stop;
    }
    if (extension_fields != any_fields && static_cast<int>(current.fields.size()) != extension_fields)
        return false;
    current.kind = Board_message::Kind::extension;
    current.records.clear();
    current.deltas.clear();
    last_records = {};
    return true;
}

void Board_message_decoder::expect_word()
{
    stage = Stage::word;
    field.start_word();
}

void Board_message_decoder::expect_number(Stage next)
{
    // The stage and the field's mode must change together, since decode interprets the field's
    // result by the stage.
    stage = next;
    field.start_number();
}

void Board_message_decoder::expect_records(std::size_t count)
{
    records_wanted = count;
    current.compact = compact;
    current.records.clear();
    current.deltas.clear();
    last_records = {};
    if (compact)
        current.deltas.reserve(count);
    else if (decode_records)
        current.records.reserve(count);
    // Emptied here rather than when a message completes, because records_whole is handed a span
    // over these bytes.
    gathered.clear();
    // The binary part begins right after the newline, so the rest of the header line has to be
    // consumed first; line_left bounds the blanks accepted there.
    stage = Stage::line_end;
    line_left = longest_line;
}

// Returns after at most one message, with the number of bytes consumed; the caller passes the
// remainder in again. The next message overwrites current, so it has to be used before decoding
// goes on.
Decode_result Board_message_decoder::decode(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (stage == Stage::records) {
            // No result means that the input ran out inside the records, so at has reached the end
            // and the loop stops.
            if (const std::optional<Decode_result> done = take_records(data, bytes.size(), at))
                return *done;
            continue;
        }
        if (stage == Stage::cells) {
            const Compact_cell_reader::Step step = cell_reader.feed(data, bytes.size(), at);
            if (step == Compact_cell_reader::Step::more)
                continue;
            if (step == Compact_cell_reader::Step::malformed) {
                expect_word();
                return {Decode_status::malformed, at};
            }
            current.deltas.push_back(cell_reader.delta());
            // A new board's cells get their index from their position: the first one pushed makes
            // the size 1 and gets index 0.
            if (current.kind == Board_message::Kind::new_board)
                current.deltas.back().index = static_cast<std::uint16_t>(current.deltas.size() - 1);
            if (current.deltas.size() == records_wanted) {
                expect_word();
                return {Decode_status::message, at};
            }
            continue;
        }

        const unsigned char byte = data[at];
        // Carriage returns are dropped in the text stages only. The binary stages are dealt with
        // above, where the same byte value is data.
        if (byte == '\r') {
            ++at;
            continue;
        }
        if (stage == Stage::extension) {
            ++at;
            if (byte == '\n') {
                if (end_extension())
                    return {Decode_status::message, at};
                continue;
            }
            // Too long for a line of ours: the rest is read as skipped words.
            if (line.size() == longest_line) {
                expect_word();
                continue;
            }
            line += static_cast<char>(byte);
            continue;
        }
        if (stage == Stage::line_end) {
            ++at;
            if (byte == '\n') {
                // An update of no cells is complete at its newline. Going on to a binary stage
                // would hold it back until more bytes came, and the compact count, already past 0
                // after one cell, would never match.
                if (records_wanted == 0) {
                    expect_word();
                    return {Decode_status::message, at};
                }
                if (compact) {
                    stage = Stage::cells;
                    cell_reader.start(current.kind == Board_message::Kind::update);
                } else {
                    stage = Stage::records;
                }
                continue;
            }
            if ((byte != ' ' && byte != '\t' && byte != '\v' && byte != '\f') || line_left == 0) {
                expect_word();
                return {Decode_status::malformed, at};
            }
            --line_left;
            continue;
        }

        const Text_field::Step step = field.feed_at(bytes, at);
        if (step == Text_field::Step::more)
            continue;
        const bool failed = step == Text_field::Step::failed;
        const std::int32_t number = field.number();
        switch (stage) {
        case Stage::word: {
            const std::string& word = field.word();
            if (word == new_board_word) {
                current.kind = Board_message::Kind::new_board;
                expect_number(Stage::explore);
            } else if (word == update_board_word) {
                current.kind = Board_message::Kind::update;
                expect_number(Stage::count);
            } else if (word == shut_down_word) {
                current.kind = Board_message::Kind::shut_down;
                current.records.clear();
                current.deltas.clear();
                last_records = {};
                expect_word();
                return {Decode_status::message, at};
            } else if (!start_extension(word)) {
                expect_word();  // not ours: skipped
            }
            break;
        }
        case Stage::explore:
        case Stage::hide:
            // The switches are read as the stream reads a bool: 0 or 1.
            if (failed || (number != 0 && number != 1)) {
                expect_word();
                return {Decode_status::malformed, at};
            }
            if (stage == Stage::explore) {
                current.header.explore = number == 1;
                expect_number(Stage::hide);
            } else {
                current.header.hide_enemy_vectors = number == 1;
                expect_records(board_records);
            }
            break;
        case Stage::count:
            // More records than cells is no update a server sends.
            if (failed || number < 0 || number > board_records) {
                expect_word();
                return {Decode_status::malformed, at};
            }
            expect_records(static_cast<std::size_t>(number));
            break;
        case Stage::line_end:
        case Stage::records:
        case Stage::cells:
        case Stage::extension:
            break;  // handled above
        }
    }
    return {Decode_status::need_more, at};
}

// A lower bound on what the message still needs, so reading this many bytes cannot run past its
// end. It is exact for full records; in the text stages only one byte is certain.
std::size_t Board_message_decoder::bytes_to_come() const
{
    if (stage == Stage::records)
        return records_wanted * record_size - gathered.size();
    if (stage == Stage::cells) {
        // The cell under way needs a byte at least, each after it its index
        // and mask and, in an update, a field.
        const std::size_t after = records_wanted - current.deltas.size() - 1;
        // With 3 cells wanted and 1 complete, one follows the cell under way: at least 1 + 1 * 4 =
        // 5 bytes in an update, 2 in a new board.
        return 1 + after * (current.kind == Board_message::Kind::update ? 4 : 1);
    }
    return 1;
}

std::optional<Decode_result> Board_message_decoder::take_records(const unsigned char* data, std::size_t size,
                                                                 std::size_t& at)
{
    const std::size_t total = records_wanted * record_size;
    // Bytes gathered by an earlier call rule this path out, since the run would then not start at
    // this input.
    if (gathered.empty() && size - at >= total) {
        // All of them here: checked and read where they lie.
        for (std::size_t end = record_size; end <= total; end += record_size)
            if (!has_record_magic(data + at + end - record_size)) {
                expect_word();
                return Decode_result{Decode_status::malformed, at + end};
            }
        // This span points into the caller's buffer, unlike the one over gathered below, so it is
        // good only as long as that buffer is.
        const std::span<const unsigned char> records(data + at, total);
        at += total;
        return records_whole(records, at);
    }
    // Split across calls: gathered, each record checked once it is whole.
    const std::size_t had = gathered.size();
    const std::size_t take = std::min(total - had, size - at);
    gathered.insert(gathered.end(), data + at, data + at + take);
    // Starts at the first record not yet whole before this call. If records were 20 bytes and 30
    // were held, end would start at 40; a bad magic there means 40 - 30 = 10 bytes of this input
    // were consumed.
    for (std::size_t end = (had / record_size + 1) * record_size; end <= had + take; end += record_size)
        if (!has_record_magic(gathered.data() + end - record_size)) {
            expect_word();
            return Decode_result{Decode_status::malformed, at + (end - had)};
        }
    at += take;
    // take stops at total, so bytes of the next message stay in the input for a later call.
    if (gathered.size() < total)
        return std::nullopt;
    return records_whole(gathered, at);
}

Decode_result Board_message_decoder::records_whole(std::span<const unsigned char> bytes, std::size_t at)
{
    last_records = {bytes};
    // Both callers have checked each record's magic by now, so a malformed run leaves nothing
    // decoded. Without decoding, current.records stays empty as expect_records left it, and
    // last_records alone gives access to the records.
    if (decode_records) {
        current.records.resize(last_records.size());
        for (std::size_t i = 0; i < current.records.size(); ++i)
            decode_record(last_records[i], current.records[i]);
    }
    expect_word();
    return {Decode_status::message, at};
}

}  // namespace hexmarch::protocol
