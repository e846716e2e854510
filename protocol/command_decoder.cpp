/*
 * Cuts the command connection's bytes into commands with a small state machine. The stage says
 * which field is awaited and the Text_field gathers its characters; a finished field fills its
 * part of the current command and either sets the next stage or completes the command. Decoding
 * returns at the first whole command with the number of bytes taken, and the caller passes the
 * rest in again. Stage, field and command live on between calls, so a command may be split
 * anywhere. The reply to a connect is read likewise, as one number without stages.
 */
#include "protocol/command_decoder.h"

#include "protocol/extension_lines.h"
#include "protocol/game_list.h"
#include "protocol/words.h"

#include <algorithm>

namespace hexmarch::protocol {

Command_decoder::Command_decoder()
{
    expect_word(Stage::word);
}

// Stage and field are set together, here and in expect_number: a stage must never meet a field
// started for the other kind.
void Command_decoder::expect_word(Stage next)
{
    stage = next;
    field.start_word();
}

void Command_decoder::expect_number(Stage next)
{
    stage = next;
    field.start_number();
}

Decode_result Command_decoder::decode(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r') {
            ++at;
            continue;
        }
        // Applies only until the port's first character; from then on a line feed is left to the
        // number field, which it ends.
        if (stage == Stage::port && port_optional && !port_begun) {
            if (byte == '\n') {
                // "connect NAME" on a connection that asked for one: whole.
                ++at;
                current.port = 0;
                expect_word(Stage::word);
                return {Decode_status::message, at};
            }
            // A space or one of the characters 9 to 13 does not begin the port, so blanks after
            // the name still let a line feed end the command.
            port_begun = byte != ' ' && (byte < '\t' || byte > '\r');
        }
        const Text_field::Step step = field.feed_at(bytes, at);
        if (step == Text_field::Step::more)
            continue;
        const bool failed = step == Text_field::Step::failed;
        switch (stage) {
        case Stage::word: {
            const std::string& word = field.word();
            // Cleared when the next word arrives and not when a command is returned, so the caller
            // can still read the last one.
            current = Command{};
            fields.clear();
            if (word == connect_word) {
                current.kind = Command::Kind::connect;
                expect_word(Stage::name);
            } else if (word == disconnect_word) {
                // The kind needs no setting: the fresh Command above is a disconnect by default.
                expect_word(Stage::word);
                return {Decode_status::message, at};
            } else if (word == one_connection_word) {
                current.kind = Command::Kind::one_connection;
                // Stays set for the rest of the decoder's life, so it holds for every later
                // "connect".
                port_optional = true;
                expect_word(Stage::word);
                return {Decode_status::message, at};
            } else if (word == compact_boards_word) {
                current.kind = Command::Kind::compact_boards;
                expect_word(Stage::word);
                return {Decode_status::message, at};
            } else if (word == watch_word) {
                current.kind = Command::Kind::watch;
                expect_word(Stage::word);
                return {Decode_status::message, at};
            } else if (word == seat_wanted_word) {
                current.kind = Command::Kind::seat_wanted;
                expect_word(Stage::word);
                return {Decode_status::message, at};
            } else if (word == seat_claim_word) {
                current.kind = Command::Kind::seat_claim;
                expect_word(Stage::token);
            } else if (word == key_word || word == mouse_word) {
                current.kind = word == key_word ? Command::Kind::key : Command::Kind::mouse;
                // Both go through the same three stages: "key 65 10 20" gives code 65, x 10, y 20,
                // and is whole once the 20 has ended.
                expect_number(Stage::code);
            } else if (const auto* request = std::find_if(
                           std::begin(game_request_words), std::end(game_request_words),
                           [&](const Game_request_word& entry) { return entry.word == word; });
                       request != std::end(game_request_words)) {
                current.kind = Command::Kind::game_request;
                // Kept in the command because the field is about to be restarted for the request's
                // own fields.
                current.name = word;
                request_fields_left = request->fields;
                if (request_fields_left == 0) {
                    expect_word(Stage::word);
                    return {Decode_status::message, at};
                }
                expect_word(Stage::request_field);
            } else {
                // Only this one word is passed over; the next is looked up as a possible command
                // again.
                expect_word(Stage::word);  // not ours: skipped
            }
            break;
        }
        case Stage::token:
            current.token = field.word();
            expect_word(Stage::word);
            return {Decode_status::message, at};
        case Stage::request_field:
            fields.push_back(field.word());
            // With two fields to come, the first brings the count to 1 and waits for another, the
            // second brings it to 0 and completes the request.
            if (--request_fields_left > 0) {
                expect_word(Stage::request_field);
                break;
            }
            expect_word(Stage::word);
            return {Decode_status::message, at};
        case Stage::name:
            current.name = field.word();
            // Reset for each "connect", or a port given with an earlier one would keep this one
            // from ending at its line feed.
            port_begun = false;
            expect_number(Stage::port);
            break;
        case Stage::port:
            // A bad port does not break the stream, unlike a bad number of a key or mouse command
            // below.
            current.port = failed ? 0 : field.number();
            expect_word(Stage::word);
            return {Decode_status::message, at};
        case Stage::code:
        case Stage::x:
        case Stage::y:
            if (failed) {
                expect_word(Stage::word);
                return {Decode_status::malformed, at};
            }
            if (stage == Stage::code) {
                current.code = field.number();
                expect_number(Stage::x);
            } else if (stage == Stage::x) {
                current.x = field.number();
                expect_number(Stage::y);
            } else {
                current.y = field.number();
                expect_word(Stage::word);
                return {Decode_status::message, at};
            }
            break;
        }
    }
    // What has come of an unfinished command stays in the stage, the field and current for the
    // next call.
    return {Decode_status::need_more, at};
}

Connect_reply_decoder::Connect_reply_decoder()
{
    field.start_number();
}

Decode_result Connect_reply_decoder::decode(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r') {
            ++at;
            continue;
        }
        const Text_field::Step step = field.feed_at(bytes, at);
        if (step == Text_field::Step::more)
            continue;
        // Also overwritten when the number failed, so slot() means something only after a message.
        // It is copied out before the field restarts for the next reply.
        answer = field.number();
        field.start_number();
        return {step == Text_field::Step::done ? Decode_status::message : Decode_status::malformed, at};
    }
    return {Decode_status::need_more, at};
}

}  // namespace hexmarch::protocol
