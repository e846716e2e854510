/*
 * Fills a caller's buffer from the system's random source, either completely or with an exception.
 */
#include "common/system_random.h"

#include "common/exception.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#include <cerrno>
#endif

namespace hexmarch {

void system_random_bytes(std::span<std::uint8_t> bytes)
{
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        HEXMARCH_THROW(Exception, "The system gave no random bytes");
#else
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // May return fewer bytes than asked, so each round continues at filled: 256 of 300 leaves
        // 44 for the next.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything; ask again.
            if (errno == EINTR)
                continue;
            HEXMARCH_THROW(Exception, "The system gave no random bytes");
        }
        filled += static_cast<std::size_t>(got);
    }
#endif
}

}  // namespace hexmarch
