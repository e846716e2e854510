#include "game/random.h"

#include <ctime>

namespace hexmarch {

Clock_seeded_random::Clock_seeded_random() : Clock_seeded_random(static_cast<std::uint64_t>(std::time(nullptr))) {}

Clock_seeded_random::Clock_seeded_random(std::uint64_t seed) : state(0)
{
    // The generator's own way in: one step, the seed added, one more step.
    draw();
    state += seed;
    draw();
}

std::int32_t random_int(Random_source& source, std::int32_t lo, std::int32_t hi)
{
    return static_cast<std::int32_t>(random_real(source, lo, hi));
}

}  // namespace hexmarch
