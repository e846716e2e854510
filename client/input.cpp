#include "client/input.h"

namespace hexmarch {

int mouse_button_code(Mouse_button button, bool shift)
{
    if (button == Mouse_button::right)
        return 2;
    return shift ? 1 : 0;
}

std::uint32_t key_code(std::uint32_t character)
{
    if (character >= 'A' && character <= 'Z')
        return character - 'A' + 'a';
    return character;
}

Point pointer_position(std::int32_t x, std::int32_t y)
{
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) & 0xFFFFu),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) & 0xFFFFu)};
}

std::string mouse_line(int button, Point at)
{
    return "mouse " + std::to_string(button) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

std::string key_line(std::uint32_t code, Point at)
{
    return "key " + std::to_string(code) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

}  // namespace hexmarch
