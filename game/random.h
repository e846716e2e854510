#pragma once
// Uniform draws over 0..32767 scaled to a range. Generation and the rules
// draw from a Random_source so that tests can force the draws.

#include <cstdint>

namespace hexmarch {

inline constexpr int max_draw = 32767;

class Random_source {
public:
    virtual ~Random_source() = default;
    // One integer, uniform over 0..32767.
    virtual int draw() = 0;
};

// The programs' source, one per board, seeded from the clock when made. It
// takes no lock: its board is only ever used by one thread at a time. A
// permuted congruential generator: a few instructions a draw, where the
// rules draw once for every cell with troops.
class Clock_seeded_random final : public Random_source {
public:
    Clock_seeded_random();
    explicit Clock_seeded_random(std::uint64_t seed);
    int draw() override
    {
        const std::uint64_t old = state;
        state = old * 6364136223846793005u + 1442695040888963407u;
        const auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<unsigned>(old >> 59);
        const std::uint32_t bits = (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
        // The top 15 of its 32 uniform bits.
        return static_cast<int>(bits >> 17);
    }

private:
    std::uint64_t state;
};

// lo + r * (1 / 32767) * (hi - lo) for a draw r, both ends included.
constexpr double scaled_draw(int r, double lo, double hi)
{
    return lo + r * (1.0 / max_draw) * (hi - lo);
}

inline double random_real(Random_source& source, double lo, double hi)
{
    return scaled_draw(source.draw(), lo, hi);
}

// random_real truncated toward zero: hi itself only for r = 32767.
std::int32_t random_int(Random_source& source, std::int32_t lo, std::int32_t hi);

}  // namespace hexmarch
