#pragma once
// Reading the back connection from bytes, as the client reads it: words,
// of which "new-board", "update-board" and "shut-down" are messages and any
// other is skipped. "new-board" takes the two switches (0 or 1) and 1540
// records, "update-board" a count of 0..1540 and that many records. The
// records start after the end of the line that holds the last number; the
// rest of that line may hold only blanks. A record without the magic makes
// the stream malformed. Carriage returns in the text are dropped.
//
// A decoder made to read extensions also takes the lines of
// extension_lines.h: its word, then the rest of the line split at blanks.
// A line with another number of fields than its entry lists, or longer
// than longest_line, is skipped as a plain reader skips it, and never
// reaches past its line end into the next message.
//
// A decoder switched to the compact form (compact_cell.h), once the server
// has granted it, reads the same heads and then compact cells instead of
// records; a cell outside the rules there makes the stream malformed.
//
// The records of the full form are checked for the magic as they come and
// are read where they lie: a message whose records are all in one call's
// bytes is never copied, one split across calls is gathered whole first. A
// decoder made with Records::in_place leaves them at that, for the caller
// to read straight into its board; by default each is also decoded into
// records.
//
// Bounded: the decoder keeps at most one word, one board of records (or
// cells, or of their bytes) and one partial record, however the bytes are
// split. One decoder per connection, used by one thread at a time.

#include "protocol/cell_record.h"
#include "protocol/compact_cell.h"
#include "protocol/decode_result.h"
#include "protocol/encode.h"
#include "protocol/text_field.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch::protocol {

struct Board_message {
    enum class Kind { new_board, update, shut_down, extension };
    Kind kind = Kind::shut_down;
    Board_header header;              // new_board only
    std::vector<Cell_record> records;  // new_board: every cell; update: the changed ones
    std::string_view extension;        // extension: its word, from extension_lines.h
    std::vector<std::string> fields;   // extension: as many as its entry lists
    bool compact = false;              // new_board, update: deltas in place of records
    std::vector<Cell_delta> deltas;    // the records' compact form; a board's by place
};

enum class Records { decoded, in_place };

class Board_message_decoder {
public:
    explicit Board_message_decoder(bool read_extensions = false, Records records = Records::decoded);
    // Boards and updates from the next message on come in the compact form.
    void use_compact() { compact = true; }
    // Takes bytes until one message is whole, they run out or they break
    // the rules. After a message, message() holds it until the next call.
    Decode_result decode(std::string_view bytes);
    const Board_message& message() const { return current; }
    // A board's or an update's records in the full form, as bytes: in those
    // given to the last decode or in the decoder, valid until the next call
    // and while those bytes last.
    Record_bytes record_bytes() const { return last_records; }
    // True while the decoder waits for a word, not for the rest of a
    // message: where a stream may end in order.
    bool between_messages() const { return stage == Stage::word || stage == Stage::extension; }
    // Bytes that must still come before the message under way can be
    // whole, as far as the decoder knows: 1 between messages and in the text.
    std::size_t bytes_to_come() const;

private:
    enum class Stage { word, explore, hide, count, line_end, records, cells, extension };
    const bool read_extensions;
    const bool decode_records;
    bool compact = false;
    Compact_cell_reader cell_reader;
    Stage stage = Stage::word;
    int extension_fields = 0;  // extension: how many its entry lists
    std::string line;          // extension: the rest of its line
    Text_field field;
    Board_message current;
    std::size_t line_left = 0;       // line_end: characters the line may still hold
    std::size_t records_wanted = 0;
    std::vector<unsigned char> gathered;  // records: those of a message split across calls
    Record_bytes last_records;

    // Takes record bytes from data[at] on; a status once the records are
    // whole or one lacks the magic.
    std::optional<Decode_result> take_records(const unsigned char* data, std::size_t size, std::size_t& at);
    Decode_result records_whole(std::span<const unsigned char> bytes, std::size_t at);

    void expect_word();
    void expect_number(Stage next);
    void expect_records(std::size_t count);
    bool start_extension(const std::string& word);
    bool end_extension();
};

}  // namespace hexmarch::protocol
