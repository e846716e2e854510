#include "common/port_number.h"

namespace hexmarch {

std::optional<std::int32_t> port_number(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    std::int32_t value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace hexmarch
