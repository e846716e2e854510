#include "common/port_number.h"

#include "common/socket_platform.h"

namespace hexmarch {

std::optional<std::int32_t> port_number(std::string_view text)
{
    // Five digits are enough for 65535 and keep value at 99999 or less, so the sum below cannot
    // overflow. Leading zeros count as digits: "00080" gives 80.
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

bool ip_address_literal(const std::string& text)
{
    // Sized for an IPv6 address, the longer of the two.
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace hexmarch
