#pragma once
// A fair random source with a fixed seed, so that long runs repeat exactly.

#include "game/random.h"

#include <random>

namespace hexmarch::testing {

class Seeded_random : public Random_source {
public:
    explicit Seeded_random(unsigned seed) : generator(seed) {}
    int draw() override { return std::uniform_int_distribution<int>(0, max_draw)(generator); }

private:
    std::mt19937 generator;
};

}  // namespace hexmarch::testing
