/*
 * Runs a small state machine that turns bytes into one word or one 32-bit number. start_word or
 * start_number resets it, then feed takes bytes until it answers done or failed. A field ends only
 * when the byte after it arrives, and that byte is left untaken, so the caller must offer it again
 * to whatever follows.
 */
#include "protocol/text_field.h"

#include "protocol/words.h"

namespace hexmarch::protocol {

namespace {

// White space as the C locale has it; '\r' never arrives.
bool is_blank(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// Past this the value cannot fit 32 bits whatever digits follow.
constexpr std::int64_t magnitude_cap = std::int64_t{1} << 32;

}  // namespace

void Text_field::start_word()
{
    reading_number = false;
    state = State::skipping;
    text.clear();
    too_long = false;
}

void Text_field::start_number()
{
    reading_number = true;
    state = State::skipping;
    negative = false;
    magnitude = 0;
    value = 0;
}

Text_field::Step Text_field::end_word()
{
    // A cut word is replaced whole, so that its first 255 characters cannot pass for all of it.
    if (too_long)
        text = too_long_word;
    return Step::done;
}

Text_field::Step Text_field::end_number()
{
    // Signed in 64 bits, so that -2147483648 passes while 2147483648 fails.
    const std::int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value < INT32_MIN || signed_value > INT32_MAX)
        return Step::failed;
    value = static_cast<std::int32_t>(signed_value);
    return Step::done;
}

Text_field::Step Text_field::feed_at(std::string_view bytes, std::size_t& at)
{
    bool taken = false;
    const Step step = feed(static_cast<unsigned char>(bytes[at]), taken);
    if (taken)
        ++at;
    return step;
}

Text_field::Step Text_field::feed(unsigned char byte, bool& taken)
{
    taken = true;
    switch (state) {
    case State::skipping:
        if (is_blank(byte))
            return Step::more;
        if (!reading_number) {
            state = State::in_word;
            text.push_back(static_cast<char>(byte));
            return Step::more;
        }
        if (byte == '+' || byte == '-') {
            negative = byte == '-';
            state = State::after_sign;
            return Step::more;
        }
        if (is_digit(byte)) {
            state = State::in_number;
            magnitude = byte - '0';
            return Step::more;
        }
        taken = false;
        return Step::failed;
    case State::in_word:
        if (is_blank(byte)) {
            taken = false;
            return end_word();
        }
        // The first character was stored while skipping. The 256th sets too_long, and the rest is
        // still consumed up to the blank.
        if (text.size() < longest_word)
            text.push_back(static_cast<char>(byte));
        else
            too_long = true;
        return Step::more;
    case State::after_sign:
        if (is_digit(byte)) {
            state = State::in_number;
            magnitude = byte - '0';
            return Step::more;
        }
        taken = false;  // the sign stays read, as a stream leaves it
        return Step::failed;
    case State::in_number:
        if (is_digit(byte)) {
            // Below 2^32 one more digit stays under 2^36, so 64 bits never overflow. Later digits
            // are read but not added, and end_number refuses the value.
            if (magnitude < magnitude_cap)
                magnitude = magnitude * 10 + (byte - '0');
            return Step::more;
        }
        taken = false;
        return end_number();
    }
    return Step::failed;
}

}  // namespace hexmarch::protocol
