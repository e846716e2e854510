#pragma once
// Uniform draws over 0..32767 scaled to a range. Generation and the rules
// draw from a Random_source so that tests can force the draws.

#include <cstdint>
#include <mutex>
#include <random>

namespace hexmarch {

inline constexpr int max_draw = 32767;

class Random_source {
public:
    virtual ~Random_source() = default;
    // One integer, uniform over 0..32767.
    virtual int draw() = 0;
};

// The programs' source: seeded once from the clock, at its first draw.
class Clock_seeded_random : public Random_source {
public:
    int draw() override;

private:
    std::mutex lock;
    bool seeded = false;
    std::mt19937 generator;
};

// lo + r * (1 / 32767) * (hi - lo), both ends included.
double random_real(Random_source& source, double lo, double hi);

// random_real truncated toward zero: hi itself only for r = 32767.
std::int32_t random_int(Random_source& source, std::int32_t lo, std::int32_t hi);

}  // namespace hexmarch
