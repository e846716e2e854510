#pragma once
// Random sources that hand out the draws a test chose, so that generation
// and the rules take the path under test.

#include "game/random.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace hexmarch::testing {

// Hands out the draws in order, then repeats the last one (0 without any).
class Scripted_random : public Random_source {
public:
    explicit Scripted_random(std::vector<int> draws) : draws(std::move(draws)) {}
    int draw() override
    {
        ++taken;
        if (draws.empty())
            return 0;
        const int r = draws[next];
        if (next + 1 < draws.size())
            ++next;
        return r;
    }
    int draws_taken() const { return taken; }

private:
    std::vector<int> draws;
    std::size_t next = 0;
    int taken = 0;
};

// Hands out its draws in a ring, for searches that must not hit the same
// cell for ever.
class Cycling_random : public Random_source {
public:
    explicit Cycling_random(std::vector<int> draws) : draws(std::move(draws)) {}
    int draw() override
    {
        const int r = draws[next];
        next = (next + 1) % draws.size();
        return r;
    }

private:
    std::vector<int> draws;
    std::size_t next = 0;
};

}  // namespace hexmarch::testing
