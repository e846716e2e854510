#pragma once
// One hexagonal cell: terrain, troops of one side, a base, six vectors and a
// march order. The same type serves the server's authoritative board and the
// client's copy; some fields are used by only one of the two.

#include "game/cell_sets.h"
#include "game/geometry.h"

#include <array>
#include <cstdint>
#include <optional>

namespace hexmarch {

// The ranges in which the rules keep a cell's numbers.
inline constexpr double lowest_height = -100;
inline constexpr double highest_height = 100;
inline constexpr double most_troops = 100;
inline constexpr double full_base = 100;  // a new base; scuttling only lowers it

class Cell {
public:
    // Fields in the order of the board's records; values after reset() noted.
    bool changed = false;   // send in the next update
    bool explored = false;  // client: the player may see it (!explore after reset)
    bool marching = false;  // a march order waits here
    bool revealed = false;  // client: an own cell that has revealed its surroundings
    std::array<bool, 6> vectors{};  // by direction: troops flow toward that neighbour
    double height = 0;       // -100..100; below 0 is water
    double march_timer = 0;  // seconds until the march order moves on (kept by reset)
    double troops = 0;       // 0..100; 0 or less is empty
    double base_size = 0;    // percent; 100 when placed, 0 without base
    std::int32_t column = 0;           // fixed
    std::int32_t row = 0;              // fixed
    Direction march_direction = Direction::lower_right;  // kept by reset
    std::int32_t owner = -1;           // side 0..5, -1 for none
    std::int32_t is_base = 0;          // 1 with a base
    std::int32_t x = 0;                // fixed: top-left of the cell box
    std::int32_t y = 0;                // fixed
    Attackers attackers;  // server: enemy cells that attacked it this tick

    int index() const { return row * columns + column; }

    void reset(bool explore);
    Point centre() const;
    // Toward the pixel; none within 3 pixels of the centre on both axes.
    std::optional<Direction> direction_toward(std::int32_t px, std::int32_t py) const;
    // Clears all six vectors and sets changed.
    void clear_vectors();
    std::optional<Direction> first_vector() const;  // lowest set direction

    // Vector orders with the pixel the player clicked.
    void toggle_vector(std::int32_t px, std::int32_t py);
    void set_vector(std::int32_t px, std::int32_t py);
    void start_march(std::int32_t px, std::int32_t py);

    // Rules of one tick (game/board_advance.cpp).
    void grow(double seconds);
    void resolve_combat(double seconds);

    // Client: copies the fields that a cell record carries; changed, explored
    // and revealed stay as they are.
    void copy_state(const Cell& other);
};

inline void Attackers::insert(Cell* cell)
{
    int at = count;
    while (at > 0 && held[at - 1]->index() >= cell->index()) {
        if (held[at - 1] == cell)
            return;
        --at;
    }
    if (count == capacity)
        throw std::length_error("more attackers than neighbours");
    for (int i = count; i > at; --i)
        held[i] = held[i - 1];
    held[at] = cell;
    ++count;
}

}  // namespace hexmarch
