#pragma once
// One text field of a message read a byte at a time, as the stream readers
// on both sides read it: leading white space skipped; a word runs to the
// next white space and keeps at most longest_word characters; a number is
// an optional sign and decimal digits, ends at the first other character
// (which it leaves for the next field) and must fit 32 bits. The caller
// drops carriage returns before they get here. Used by the decoders only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hexmarch::protocol {

class Text_field {
public:
    enum class Step { more, done, failed };

    void start_word();
    void start_number();
    // Feeds one byte; taken says whether the field used it (a field ends at
    // the byte after it, which belongs to whatever follows).
    Step feed(unsigned char byte, bool& taken);
    // Feeds bytes[at] and steps past it when the field used it.
    Step feed_at(std::string_view bytes, std::size_t& at);

    // The word read; too_long_word when it ran past longest_word.
    const std::string& word() const { return text; }
    std::int32_t number() const { return value; }

private:
    enum class State { skipping, in_word, after_sign, in_number };
    bool reading_number = false;
    State state = State::skipping;
    std::string text;
    bool too_long = false;
    bool negative = false;
    std::int64_t magnitude = 0;
    std::int32_t value = 0;

    Step end_word();
    Step end_number();
};

}  // namespace hexmarch::protocol
