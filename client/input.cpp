/*
 * Turns what a window reports about mouse and keyboard into the numbers and text lines the
 * protocol carries, keeping no state.
 */
#include "client/input.h"

#include "protocol/encode.h"
#include "protocol/words.h"

namespace hexmarch {

int mouse_button_code(Mouse_button button, bool shift)
{
    // Shift makes no difference to the right button.
    if (button == Mouse_button::right)
        return protocol::button_right;
    return shift ? protocol::button_shift_left : protocol::button_left;
}

std::uint32_t key_code(std::uint32_t character)
{
    if (character >= 'A' && character <= 'Z')
        return character - 'A' + 'a';
    return character;
}

Point pointer_position(std::int32_t x, std::int32_t y)
{
    // Going through unsigned keeps the low bits of a negative coordinate: -1 becomes 65535.
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) & 0xFFFFu),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) & 0xFFFFu)};
}

std::string mouse_line(int button, Point at)
{
    return protocol::encode_mouse(button, at.x, at.y);
}

std::string key_line(std::uint32_t code, Point at)
{
    return protocol::encode_key(code, at.x, at.y);
}

}  // namespace hexmarch
