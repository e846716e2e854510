#include "game/random.h"

#include <ctime>

namespace hexmarch {

int Clock_seeded_random::draw()
{
    std::lock_guard guard(lock);
    if (!seeded) {
        generator.seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));
        seeded = true;
    }
    // The top 15 of the generator's 32 uniform bits.
    return static_cast<int>(generator() >> 17);
}

double random_real(Random_source& source, double lo, double hi)
{
    const int r = source.draw();
    return lo + r * (1.0 / max_draw) * (hi - lo);
}

std::int32_t random_int(Random_source& source, std::int32_t lo, std::int32_t hi)
{
    return static_cast<std::int32_t>(random_real(source, lo, hi));
}

}  // namespace hexmarch
