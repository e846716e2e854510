/*
 * Turns commands, replies and boards into the bytes that go on the wire. Commands and replies are
 * single text lines; a board or an update is a short text head followed directly by its records,
 * which append_record adds to the same string. The whole-message encoders use the same head
 * functions that callers building a message piece by piece use, so both ways give the same head.
 */
#include "protocol/encode.h"

#include "protocol/words.h"

namespace hexmarch::protocol {

namespace {

void append_number(std::string& out, std::int64_t value) { out += std::to_string(value); }

// first is 64 bits wide so that it holds both a signed button and an unsigned 32-bit key code
// unchanged: the code 4294967295 is written as that, not as -1.
std::string three_numbers(std::string_view word, std::int64_t first, std::int32_t x, std::int32_t y)
{
    std::string line(word);
    line += ' ';
    append_number(line, first);
    line += ' ';
    append_number(line, x);
    line += ' ';
    append_number(line, y);
    line += '\n';
    return line;
}

std::string word_line(std::string_view word)
{
    std::string line(word);
    line += '\n';
    return line;
}

}  // namespace

std::string encode_connect(std::string_view name, std::int32_t back_port)
{
    std::string line(connect_word);
    line += ' ';
    line += name;
    line += ' ';
    append_number(line, back_port);
    line += '\n';
    return line;
}

std::string encode_mouse(std::int32_t button, std::int32_t x, std::int32_t y)
{
    return three_numbers(mouse_word, button, x, y);
}

std::string encode_key(std::uint32_t code, std::int32_t x, std::int32_t y)
{
    return three_numbers(key_word, code, x, y);
}

std::string encode_disconnect() { return word_line(disconnect_word); }

std::string encode_connect_reply(std::int32_t slot)
{
    std::string line;
    append_number(line, slot);
    line += '\n';
    return line;
}

void append_new_board_head(std::string& out, Board_header header)
{
    out += new_board_word;
    out += '\n';
    // The flags are written as digits: explore on and hiding off give the line "1 0".
    out += header.explore ? '1' : '0';
    out += ' ';
    out += header.hide_enemy_vectors ? '1' : '0';
    out += '\n';
}

// The head promises count records, so the caller must append exactly that many after it.
void append_update_head(std::string& out, std::int32_t count)
{
    out += update_board_word;
    out += '\n';
    append_number(out, count);
    out += '\n';
}

std::string encode_new_board(Board_header header, std::span<const Cell_record> records)
{
    std::string out;
    // The 32 leaves room for the head. It only saves reallocations, as the string still grows if
    // more is needed.
    out.reserve(32 + records.size() * record_size);
    append_new_board_head(out, header);
    for (const Cell_record& record : records)
        append_record(out, record);
    return out;
}

std::string encode_update(std::span<const Cell_record> records)
{
    std::string out;
    out.reserve(32 + records.size() * record_size);
    append_update_head(out, static_cast<std::int32_t>(records.size()));
    for (const Cell_record& record : records)
        append_record(out, record);
    return out;
}

std::string encode_shut_down() { return word_line(shut_down_word); }

}  // namespace hexmarch::protocol
