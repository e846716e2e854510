#pragma once
// The two sets of cells the rules keep during a tick, both in board-index
// order (row * 55 + column) and neither allocating: the attackers of one
// cell, which are always among its six neighbours, and the cells contested
// in the tick, as a bit per board index. Plain values, used under the game
// lock like the board that holds them.

#include "game/geometry.h"

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace hexmarch {

class Cell;

class Attackers {
public:
    static constexpr int capacity = 6;  // an attacker is a neighbour

    Attackers() = default;
    Attackers(std::initializer_list<Cell*> list)
    {
        for (Cell* c : list)
            insert(c);
    }

    // Keeps board-index order; a cell already held is not added again.
    void insert(Cell* cell);
    bool empty() const { return count == 0; }
    int size() const { return count; }
    void clear() { count = 0; }
    Cell* const* begin() const { return held.data(); }
    Cell* const* end() const { return held.data() + count; }

    friend bool operator==(const Attackers& a, const Attackers& b)
    {
        if (a.count != b.count)
            return false;
        for (int i = 0; i < a.count; ++i)
            if (a.held[i] != b.held[i])
                return false;
        return true;
    }

private:
    std::array<Cell*, capacity> held{};
    int count = 0;
};

class Index_set {
public:
    void insert(int index) { words[index / 64] |= std::uint64_t{1} << (index % 64); }
    bool contains(int index) const { return (words[index / 64] >> (index % 64) & 1) != 0; }
    bool empty() const
    {
        for (std::uint64_t w : words)
            if (w != 0)
                return false;
        return true;
    }
    int size() const
    {
        int n = 0;
        for (std::uint64_t w : words)
            n += std::popcount(w);
        return n;
    }
    void clear() { words.fill(0); }
    // Calls visit(index) in ascending order.
    template <class Visit>
    void for_each(Visit visit) const
    {
        for (int w = 0; w < word_count; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                visit(w * 64 + std::countr_zero(bits));
    }

private:
    static constexpr int word_count = (cell_count + 63) / 64;
    std::array<std::uint64_t, word_count> words{};
};

}  // namespace hexmarch
