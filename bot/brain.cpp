// One tick of the computer player. The view is read once into what the side
// can see; the decisions are then orders "this cell should have these
// vectors" (or a key press) with a priority, and the most urgent ones are
// turned into presses within the level's budget.

#include "bot/brain.h"

#include "game/board.h"
#include "game/game_end.h"
#include "game/rules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <queue>

namespace hexmarch {
namespace {

struct Level_rules {
    int think_every;         // ticks from one decision to the next
    int presses_per_tick;
    double attack_ratio;     // start an attack at attackers' troops >= ratio * defender + margin
    double attack_margin;
    double keep_going;       // an attack under way goes on while attackers >= this * defender
    double expansion_cost;   // how much farther free land may be than a front to draw troops
    bool weakest_side;       // voluntary attacks on the weakest side in sight only
    bool toward_target;      // expansion, marches and filling aim at a target
    bool march;
    bool pick_targets;       // gathers against one chosen target, strikes when strong enough
    bool scuttle_falling;
    bool answer_at_home;     // attacks next to its own base at even odds
};

constexpr std::array<Level_rules, highest_level - lowest_level + 1> rules_by_level{{
    {8, 1, 2.0, 15, 1.0, 0, false, false, false, false, false, false},
    {1, 3, 1.5, 10, 0.9, 0, false, false, false, false, false, true},
    {1, 4, 1.3, 6, 0.8, 5, true, true, true, false, false, true},
    {1, 6, 1.3, 6, 0.7, 5, true, true, true, true, true, true},
}};

// How urgent each kind of order is: the most urgent get the presses of a tick.
namespace priority {
constexpr double scuttle = 1000;
constexpr double base_out_of_fight = 990;  // a base's vector at an enemy is cleared
constexpr double attack_key = 950;         // plus the attack's score
constexpr double call_off = 900;           // an attack that no longer wins stops
constexpr double attack = 800;             // plus a little for the attacker's troops
constexpr double base_holds = 700;
constexpr double no_stray_attack = 650;
constexpr double flank = 620;
constexpr double front_holds = 600;
constexpr double fill = 560;
constexpr double aim_filler = 500;
constexpr double march = 450;
constexpr double expand = 300;
constexpr double route = 100;
constexpr double route_empty = 50;
}  // namespace priority

constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double steep = rules::steep_climb;
constexpr double full = rules::fill_troops;
constexpr int order_trusted_ticks = 3;  // a fresh order counts as done this long
constexpr double expand_troops = 3;
constexpr int remeasure_ticks = 4;
constexpr double room_left = 95;
constexpr double flank_troops = 50;       // a cell with fewer troops still takes more

struct Seen {
    bool known = false;
    bool land = false;     // known and not water
    bool own = false;      // owned by the side, troops or not
    bool hostile = false;  // another side's troops stand there
    bool base = false;
    int owner = -1;
    double troops = 0;
    double height = 0;
    int vectors = 0;  // bit d for direction d
};

struct Order {
    double priority;
    int cell;
    int mask;       // the vectors the cell should have; -1 for a key press
    int key = 0;    // with mask -1
    int presses = 1;
};

bool bit(int mask, int d) { return ((mask >> d) & 1) != 0; }

using Neighbours = std::array<std::array<std::int16_t, 6>, cell_count>;

// Neighbour indices by cell and direction, -1 off the board; the same for every board.
const Neighbours& neighbour_table()
{
    static const Neighbours table = [] {
        Neighbours t{};
        const Board shape;
        for (int i = 0; i < cell_count; ++i)
            for (int d = 0; d < 6; ++d) {
                const Cell* n = shape.neighbour(shape.cells[i].column, shape.cells[i].row, directions[d]);
                t[i][d] = static_cast<std::int16_t>(n == nullptr ? -1 : n->index());
            }
        return t;
    }();
    return table;
}

class Planner {
public:
    Planner(const Board& view, int side, Brain_state& state)
        : view(view), side(side), st(state), level_rules(rules_by_level[state.level - lowest_level])
    {
    }

    std::vector<Player_command> run();

private:
    const Board& view;
    int side;
    Brain_state& st;
    const Level_rules& level_rules;

    std::array<Seen, cell_count> seen{};
    const Neighbours& nb = neighbour_table();
    std::array<int, cell_count> visit_mark{};  // cut_off's visited cells, by stamp
    int visit_stamp = 0;
    std::vector<int> own_cells;
    std::vector<int> own_bases;
    std::array<bool, cell_count> front{};    // own, next to hostile troops
    std::array<bool, cell_count> exposed{};  // own, next to free land
    std::array<bool, cell_count> decided{};  // has its order for this tick
    std::array<double, cell_count> sink_cost{};  // where troops are wanted beyond fronts and free land
    std::array<float, cell_count> to_target{};  // steps from the target over land (and water)
    std::vector<Order> orders;

    void look();
    int current_mask(int i) const;
    bool reserved(int i) const { return st.marching_until[i] > st.tick; }
    int weakest_side_in_reach() const;
    int pick_target();
    bool cut_off(int i);
    void plan_scuttles();
    void plan_attacks();
    void plan_defence();
    void measure_to_target(int target);
    void plan_fill(int target);
    void plan_expansion();
    void plan_routing();
    void order(double priority, int cell, int mask)
    {
        decided[cell] = true;
        orders.push_back({priority, cell, mask});
    }
    std::vector<Player_command> presses();
};

void Planner::look()
{
    for (int i = 0; i < cell_count; ++i) {
        const Cell& c = view.cells[i];
        Seen& s = seen[i];
        if (!c.explored)
            continue;
        s.known = true;
        s.land = c.height >= 0;
        s.owner = c.owner;
        s.own = c.owner == side;
        s.troops = c.troops;
        s.height = c.height;
        s.base = c.is_base == 1;
        s.hostile = c.owner >= 0 && c.owner != side && c.troops > 0;
        for (int d = 0; d < 6; ++d)
            s.vectors |= c.vectors[d] ? 1 << d : 0;
        if (s.own) {
            own_cells.push_back(i);
            if (s.base)
                own_bases.push_back(i);
        }
    }
    for (int i : own_cells)
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0)
                continue;
            if (seen[n].hostile)
                front[i] = true;
            else if (!seen[n].known || (seen[n].land && !seen[n].own && seen[n].height - seen[i].height < steep))
                exposed[i] = true;
        }
}

int Planner::current_mask(int i) const
{
    if (st.ordered_at[i] > 0 && st.tick - st.ordered_at[i] < order_trusted_ticks + st.lag_ticks &&
        st.ordered_mask[i] >= 0)
        return st.ordered_mask[i];
    return seen[i].vectors;
}

int Planner::weakest_side_in_reach() const
{
    std::array<double, sides> strength{};
    std::array<bool, sides> touching{};
    for (int i = 0; i < cell_count; ++i)
        if (seen[i].hostile) {
            strength[seen[i].owner] += seen[i].troops;
            for (int d = 0; d < 6; ++d)
                if (nb[i][d] >= 0 && seen[nb[i][d]].own)
                    touching[seen[i].owner] = true;
        }
    int weakest = -1;
    for (int s = 0; s < sides; ++s)
        if (touching[s] && (weakest < 0 || strength[s] < strength[weakest]))
            weakest = s;
    return weakest;
}

// Whether the enemy cell's group of same-side cells reaches none of that
// side's bases nor anything out of sight: it cannot be fed.
bool Planner::cut_off(int start)
{
    const int owner = seen[start].owner;
    std::vector<int> queue{start};
    const int stamp = ++visit_stamp;
    visit_mark[start] = stamp;
    for (std::size_t k = 0; k < queue.size() && queue.size() < 200; ++k) {
        const int i = queue[k];
        if (seen[i].base)
            return false;
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || visit_mark[n] == stamp)
                continue;
            if (!seen[n].known)
                return false;
            if (seen[n].owner == owner && (seen[n].troops > 0 || seen[n].base)) {
                visit_mark[n] = stamp;
                queue.push_back(n);
            }
        }
    }
    return queue.size() < 200;
}

// Level 3: the enemy cell next to the side's land that is best to take,
// bases and cells cut off from supply first.
int Planner::pick_target()
{
    if (st.target >= 0) {
        const Seen& t = seen[st.target];
        bool touching = false;
        for (int d = 0; d < 6; ++d)
            touching = touching || (nb[st.target][d] >= 0 && seen[nb[st.target][d]].own);
        if (t.hostile && touching)
            return st.target;
        st.target = -1;
        st.launched = false;
    }
    double best = 0;
    int chosen = -1;
    for (int i = 0; i < cell_count; ++i) {
        if (!seen[i].hostile)
            continue;
        double nearby = 0;
        bool touching = false;
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || !seen[n].own)
                continue;
            touching = true;
            if (!seen[n].base)
                nearby += seen[n].troops;
            for (int e = 0; e < 6; ++e) {
                const int m = nb[n][e];
                if (m >= 0 && m != i && seen[m].own && !front[m])
                    nearby += seen[m].troops * 0.3;
            }
        }
        if (!touching)
            continue;
        double value = seen[i].base ? 8 : 1;
        if (!seen[i].base && cut_off(i))
            value *= 2.5;
        const double score = value * (nearby + 10) / (seen[i].troops + 10);
        if (score > best) {
            best = score;
            chosen = i;
        }
    }
    st.target = chosen;
    st.launched = false;
    return chosen;
}

void Planner::plan_scuttles()
{
    if (!level_rules.scuttle_falling || own_bases.size() < 2)
        return;
    for (int b : own_bases) {
        double against = 0;
        for (int d = 0; d < 6; ++d)
            if (nb[b][d] >= 0 && seen[nb[b][d]].hostile)
                against += seen[nb[b][d]].troops;
        if (seen[b].troops < 25 && against > 3 * seen[b].troops + 20) {
            // Never the last one: a base scuttled here leaves another standing.
            const int presses =
                std::max(1, static_cast<int>(std::ceil(view.cells[b].base_size / rules::scuttle_step)));
            decided[b] = true;
            orders.push_back({priority::scuttle, b, -1, key_scuttle, presses});
            return;
        }
    }
}

void Planner::plan_attacks()
{
    const int weakest = level_rules.weakest_side ? weakest_side_in_reach() : -1;
    const int target = level_rules.pick_targets ? pick_target() : -1;

    struct Candidate {
        int cell;
        double score;
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < cell_count; ++i) {
        if (!seen[i].hostile)
            continue;
        bool touching = false;
        for (int d = 0; d < 6; ++d)
            touching = touching || (nb[i][d] >= 0 && seen[nb[i][d]].own);
        if (!touching)
            continue;
        double own_near = 0;
        for (int d = 0; d < 6; ++d)
            if (nb[i][d] >= 0 && seen[nb[i][d]].own && !seen[nb[i][d]].base)
                own_near += seen[nb[i][d]].troops;
        const double value = (seen[i].base ? 5 : 1) * (i == target ? 4 : 1);
        candidates.push_back({i, value * (own_near + 1) / (seen[i].troops + 1)});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.score > b.score || (a.score == b.score && a.cell < b.cell); });

    std::array<bool, cell_count> used{};
    for (const Candidate& cand : candidates) {
        const int e = cand.cell;
        const double x = seen[e].troops;
        std::vector<std::pair<int, int>> attackers;  // cell, direction toward e
        double total = 0;
        bool ongoing = false;
        bool base_next = false;
        for (int d = 0; d < 6; ++d) {
            const int a = nb[e][d];
            if (a < 0 || !seen[a].own)
                continue;
            if (seen[a].base) {
                base_next = true;
                continue;
            }
            if (used[a] || reserved(a) || !(seen[a].troops > 0))
                continue;
            const int toward = index_of(opposite(directions[d]));
            attackers.push_back({a, toward});
            total += seen[a].troops;
            ongoing = ongoing || bit(current_mask(a), toward);
        }
        if (attackers.empty())
            continue;

        // The defender's loss in a tick is about total^2 / x times the
        // rules' loss per tick; a base makes up a tick of its production. An
        // attack that cannot outpace that only wears the attackers down.
        const double regrowth =
            seen[e].base ? view.cells[e].base_size * rules::production_per_size * rules::tick_seconds : 0;
        const double gain = total * total / std::max(x, 1.0) * rules::defender_loss_per_tick;
        bool go = false;
        if (!(gain > (ongoing ? 1.2 : 3) * regrowth)) {
            go = false;
        } else if (ongoing) {
            go = total >= level_rules.keep_going * x;
        } else if (base_next && level_rules.answer_at_home) {
            // Close to home the side answers sooner.
            go = total >= 1.1 * x + 4;
        } else if (level_rules.pick_targets) {
            if (e == target) {
                double room = 0;
                for (const auto& [a, toward] : attackers)
                    room += 100 - seen[a].troops;
                // Strike when strong enough, or when the gathering cannot get stronger.
                go = total >= 1.8 * x + 15 || (room < 25 * attackers.size() && total >= 1.2 * x);
            } else {
                go = total >= 1.5 * x + 8;
            }
        } else {
            const bool chosen_side = weakest < 0 || seen[e].owner == weakest || seen[e].base || x < 15;
            go = chosen_side && total >= level_rules.attack_ratio * x + level_rules.attack_margin;
        }
        if (e == target && go)
            st.launched = true;

        if (!go) {
            // Attackers that no longer win stop and hold.
            if (ongoing)
                for (const auto& [a, toward] : attackers)
                    if (bit(current_mask(a), toward)) {
                        used[a] = true;
                        order(priority::call_off, a, 0);
                    }
            continue;
        }
        int missing = 0;
        for (const auto& [a, toward] : attackers)
            missing += bit(current_mask(a), toward) ? 0 : 1;
        // One key press points every own neighbour at the cell; never used
        // next to an own base, whose reserve must stay out of the fight.
        if (missing >= 2 && !base_next) {
            orders.push_back({priority::attack_key + cand.score, e, -1, key_attack, 1});
            for (int d = 0; d < 6; ++d) {
                const int a = nb[e][d];
                if (a >= 0 && seen[a].own) {
                    const int toward = index_of(opposite(directions[d]));
                    st.ordered_mask[a] = static_cast<std::int8_t>(current_mask(a) | (1 << toward));
                    st.ordered_at[a] = st.tick;
                }
            }
        }
        for (const auto& [a, toward] : attackers) {
            used[a] = true;
            order(priority::attack + seen[a].troops * 0.01, a, 1 << toward);
        }
    }
}

void Planner::plan_defence()
{
    // Bases with enemies close keep their troops; fronts that do not attack hold.
    for (int b : own_bases) {
        if (decided[b])
            continue;
        // Only enemy troops outside bases count as a threat: a base held
        // against an enemy base alone would dam the troops that mass past
        // it to besiege that base, and the siege would never come.
        const auto moving_enemy = [&](int n) { return n >= 0 && seen[n].hostile && !seen[n].base; };
        bool threatened = false;
        for (int d = 0; d < 6 && !threatened; ++d) {
            const int n = nb[b][d];
            if (n < 0)
                continue;
            threatened = moving_enemy(n);
            for (int e = 0; e < 6 && !threatened; ++e)
                threatened = moving_enemy(nb[n][e]);
        }
        if (threatened) {
            sink_cost[b] = 0;  // and troops come home
            order(priority::base_holds, b, 0);
        }
    }
    for (int i : own_cells) {
        // A strong front reaches round the enemy cell through free land, so
        // that more cells can attack it; a full one passes what comes on to
        // its neighbours (routing below); the others hold.
        if (front[i] && !decided[i] && !seen[i].base && seen[i].troops >= flank_troops) {
            for (int d = 0; d < 6; ++d) {
                const int n = nb[i][d];
                if (n < 0 || !seen[n].land || seen[n].own || seen[n].hostile ||
                    seen[n].height - seen[i].height >= steep)
                    continue;
                bool beside_enemy = false;
                for (int e = 0; e < 6; ++e)
                    beside_enemy = beside_enemy || (nb[n][e] >= 0 && seen[nb[n][e]].hostile);
                if (beside_enemy) {
                    order(priority::flank, i, 1 << d);
                    break;
                }
            }
        }
        if (front[i] && !decided[i] && !seen[i].base && seen[i].troops < room_left)
            order(priority::front_holds + seen[i].troops * 0.01, i, 0);
        // Never an attack by accident, least of all from a base.
        if (!decided[i])
            for (int d = 0; d < 6; ++d)
                if (bit(current_mask(i), d) && nb[i][d] >= 0 && seen[nb[i][d]].hostile) {
                    order(seen[i].base ? priority::base_out_of_fight : priority::no_stray_attack, i, 0);
                    break;
                }
    }
}

void Planner::measure_to_target(int target)
{
    // The distances change slowly; measured afresh every few ticks or for a new target.
    if (target == st.measured_target && st.tick - st.measured_at < remeasure_ticks) {
        to_target = st.to_target;
        return;
    }
    st.measured_target = target;
    st.measured_at = st.tick;
    to_target.fill(infinite);
    if (target < 0) {
        st.to_target = to_target;
        return;
    }
    using Item = std::pair<float, int>;
    std::vector<Item> storage;
    storage.reserve(4 * cell_count);
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue(std::greater<>(), std::move(storage));
    to_target[target] = 0;
    queue.push({0, target});
    while (!queue.empty()) {
        const auto [dist, i] = queue.top();
        queue.pop();
        if (dist > to_target[i])
            continue;
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || seen[n].own)
                continue;
            float step = 1;
            if (!seen[n].known)
                step = 1.5;
            else if (!seen[n].land)
                step = 2 + static_cast<float>(std::ceil(-seen[n].height / 10));
            else if (seen[n].hostile)
                step = 1 + static_cast<float>(seen[n].troops / 25);
            if (dist + step < to_target[n]) {
                to_target[n] = dist + step;
                queue.push({to_target[n], n});
            }
        }
    }
    st.to_target = to_target;
}

// Where water lies between the side and its goal, a full cell next to it
// raises it: one press per 10 of depth, no troops spent.
void Planner::plan_fill(int target)
{
    if (target < 0 || own_cells.empty())
        return;
    double best_land = infinite;
    double best_water = infinite;
    int water = -1;
    int filler = -1;
    int filler_direction = 0;
    for (int i : own_cells)
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || seen[n].own || !seen[n].known)
                continue;
            if (seen[n].land) {
                if (!seen[n].hostile)
                    best_land = std::min(best_land, static_cast<double>(to_target[n]));
            } else if (to_target[n] < best_water ||
                       (to_target[n] < infinite && to_target[n] == best_water && seen[i].troops > seen[filler].troops)) {
                best_water = to_target[n];
                water = n;
                filler = i;
                filler_direction = d;
            }
        }
    if (water < 0 || !(best_water + 4 < best_land))
        return;
    if (st.filling >= 0 && st.filling != water && seen[st.filling].known && !seen[st.filling].land) {
        // Keep at the lake already begun if it still borders the side's land.
        for (int i : own_cells)
            for (int d = 0; d < 6; ++d)
                if (nb[i][d] == st.filling) {
                    water = st.filling;
                    filler = i;
                    filler_direction = d;
                }
    }
    st.filling = water;
    if (decided[filler])
        return;
    sink_cost[filler] = -2;
    if (current_mask(filler) != (1 << filler_direction)) {
        order(priority::aim_filler, filler, 1 << filler_direction);
        return;
    }
    decided[filler] = true;
    if (seen[filler].troops >= full) {
        const int presses = std::max(1, static_cast<int>(std::ceil(-seen[water].height / rules::fill_step)));
        orders.push_back({priority::fill, filler, -1, key_fill, presses});
    }
}

void Planner::plan_expansion()
{
    // March lines: one press lays a row of vectors toward the target.
    bool marched = false;
    for (int i : own_cells) {
        if (!exposed[i] || decided[i] || reserved(i) || front[i])
            continue;
        int best = -1;
        double best_score = -infinite;
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || !seen[n].known || !seen[n].land || seen[n].own || seen[n].hostile)
                continue;
            if (seen[n].height - seen[i].height >= steep)
                continue;
            double score = 0;
            if (level_rules.toward_target && to_target[n] < infinite) {
                score = -to_target[n] * 10;
            } else {
                for (int e = 0; e < 6; ++e) {
                    const int m = nb[n][e];
                    if (m >= 0 && (!seen[m].known || (seen[m].land && !seen[m].own)))
                        score += 1;
                }
            }
            score += (seen[i].height - seen[n].height) * 0.01;
            score += std::uniform_real_distribution<double>(0, 0.1)(st.random);
            if (bit(current_mask(i), d))
                score += 0.5;
            if (score > best_score) {
                best_score = score;
                best = d;
            }
        }
        if (best < 0)
            continue;
        if (seen[i].troops < expand_troops && !seen[i].base)
            continue;
        if (level_rules.march && !marched && !seen[i].base && seen[i].troops >= 20 && level_rules.toward_target &&
            to_target[nb[i][best]] < infinite && st.tick % 4 == 0) {
            // A straight run of free land ahead is worth a march.
            int run = 0;
            int at = i;
            std::vector<int> line;
            while (run < 12) {
                const int n = nb[at][best];
                if (n < 0 || !seen[n].known || !seen[n].land || seen[n].own || seen[n].hostile)
                    break;
                line.push_back(n);
                at = n;
                ++run;
            }
            if (run >= 4) {
                marched = true;
                decided[i] = true;
                orders.push_back({priority::march, i, -2, best, 1});
                st.marching_until[i] = st.tick + 3;
                for (std::size_t k = 0; k < line.size(); ++k)
                    st.marching_until[line[k]] = st.tick + 6 * static_cast<int>(k + 2);
                continue;
            }
        }
        int mask = 1 << best;
        // A well-filled cell feeds two new cells at once.
        if (seen[i].troops >= 40 && !seen[i].base) {
            for (int d = 0; d < 6; ++d) {
                const int n = nb[i][d];
                if (d != best && n >= 0 && seen[n].known && seen[n].land && !seen[n].own && !seen[n].hostile &&
                    seen[n].height - seen[i].height < steep) {
                    mask |= 1 << d;
                    break;
                }
            }
        }
        const int now = current_mask(i);
        // Keep an order that still feeds free land.
        if (now != 0 && (now & mask) != 0) {
            bool all_useful = true;
            for (int d = 0; d < 6; ++d)
                if (bit(now, d)) {
                    const int n = nb[i][d];
                    all_useful = all_useful && n >= 0 && seen[n].land && !seen[n].hostile;
                }
            if (all_useful) {
                decided[i] = true;
                continue;
            }
        }
        order(priority::expand + seen[i].troops * 0.1, i, mask);
    }
}

void Planner::plan_routing()
{
    // Each own cell passes its troops one step toward the cheapest place
    // that wants them: fronts, bases under threat, the filler, free land.
    std::array<double, cell_count> cost;
    cost.fill(infinite);
    using Item = std::pair<double, int>;
    std::vector<Item> storage;
    storage.reserve(4 * cell_count);
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue(std::greater<>(), std::move(storage));
    for (int i : own_cells) {
        double start = infinite;
        if (front[i] && seen[i].troops < room_left)
            start = 0;
        if (exposed[i])
            start = std::min(start, level_rules.expansion_cost);
        if (seen[i].troops < room_left)
            start = std::min(start, sink_cost[i]);
        if (start < infinite) {
            cost[i] = start;
            queue.push({start, i});
        }
    }
    while (!queue.empty()) {
        const auto [c, i] = queue.top();
        queue.pop();
        if (c > cost[i])
            continue;
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || !seen[n].own)
                continue;
            // Troops go from n to i: a climb slows them, a steep one stops them.
            const double climb = seen[i].height - seen[n].height;
            if (climb >= steep)
                continue;
            const double step = 1 + std::max(0.0, climb) / 20;
            if (c + step < cost[n]) {
                cost[n] = c + step;
                queue.push({cost[n], n});
            }
        }
    }
    for (int i : own_cells) {
        if (decided[i] || reserved(i) || cost[i] == infinite)
            continue;
        const int now = current_mask(i);
        const bool empty = !(seen[i].troops >= 1) && !seen[i].base;
        if (empty) {
            // An empty cell matters only where its vectors would send
            // arriving troops away from where they are wanted (round in a
            // circle, at worst).
            bool astray = false;
            for (int d = 0; d < 6; ++d)
                if (bit(now, d) && nb[i][d] >= 0 && seen[nb[i][d]].own && !(cost[nb[i][d]] < cost[i]))
                    astray = true;
            if (!astray)
                continue;
        }
        int best = -1;
        double best_cost = cost[i];
        for (int d = 0; d < 6; ++d) {
            const int n = nb[i][d];
            if (n < 0 || !seen[n].own || cost[n] == infinite)
                continue;
            const double climb = seen[n].height - seen[i].height;
            if (climb >= steep)
                continue;
            double through = cost[n] + 1 + std::max(0.0, climb) / 20;
            if (bit(now, d))
                through -= 0.3;
            if (through < best_cost || (best < 0 && through <= cost[i] + 0.3)) {
                best_cost = through;
                best = d;
            }
        }
        if (best < 0)
            continue;
        if (now == (1 << best))
            continue;
        // A cell already feeding its best neighbour keeps its other vectors
        // when they lead to own cells too.
        if (bit(now, best)) {
            bool harmless = true;
            for (int d = 0; d < 6; ++d)
                if (bit(now, d) && (nb[i][d] < 0 || !seen[nb[i][d]].own))
                    harmless = false;
            if (harmless)
                continue;
        }
        order(empty ? priority::route_empty : priority::route + seen[i].troops * 0.5 + (seen[i].base ? 100 : 0), i,
              1 << best);
    }
}

// Turns the orders into presses, most urgent first, within the budget.
std::vector<Player_command> Planner::presses()
{
    std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) { return a.priority > b.priority; });
    std::vector<Player_command> out;
    int budget = st.press_budget >= 0 ? std::min(st.press_budget, level_rules.presses_per_tick) : level_rules.presses_per_tick;
    for (const Order& o : orders) {
        if (budget <= 0)
            break;
        const Cell& cell = view.cells[o.cell];
        if (o.mask == -1) {
            const int n = std::min(o.presses, budget);
            for (int k = 0; k < n; ++k)
                out.push_back(key_press(o.key, centre_pixel(cell)));
            budget -= n;
            continue;
        }
        if (o.mask == -2) {  // a march, direction in key
            out.push_back(mouse_press(button_shift_left, pixel_toward(cell, o.key)));
            st.ordered_mask[o.cell] = 0;
            st.ordered_at[o.cell] = st.tick;
            --budget;
            continue;
        }
        const int now = current_mask(o.cell);
        if (now == o.mask)
            continue;
        std::vector<Player_command> cmds;
        if (o.mask == 0) {
            cmds.push_back(mouse_press(button_left, centre_pixel(cell)));
        } else if ((now & ~o.mask) == 0) {
            for (int d = 0; d < 6; ++d)
                if (bit(o.mask, d) && !bit(now, d))
                    cmds.push_back(mouse_press(button_left, pixel_toward(cell, d)));
        } else {
            const int first = std::countr_zero(static_cast<unsigned>(o.mask));
            cmds.push_back(mouse_press(button_right, pixel_toward(cell, first)));
            for (int d = first + 1; d < 6; ++d)
                if (bit(o.mask, d))
                    cmds.push_back(mouse_press(button_left, pixel_toward(cell, d)));
        }
        if (static_cast<int>(cmds.size()) > budget)
            continue;
        budget -= static_cast<int>(cmds.size());
        out.insert(out.end(), cmds.begin(), cmds.end());
        st.ordered_mask[o.cell] = static_cast<std::int8_t>(o.mask);
        st.ordered_at[o.cell] = st.tick;
    }
    return out;
}

std::vector<Player_command> Planner::run()
{
    look();
    if (own_cells.empty())
        return {};
    sink_cost.fill(infinite);

    plan_scuttles();
    plan_attacks();
    plan_defence();

    // Where to head: level 3 the weakest enemy base in sight, level 2 the
    // nearest one, else the nearest enemy troops, else what is out of sight.
    int target = -1;
    double best = infinite;
    for (int i = 0; i < cell_count; ++i) {
        const Seen& s = seen[i];
        double score = infinite;
        if (s.known && s.base && !s.own)
            score = level_rules.pick_targets ? s.troops : 0;
        else if (s.hostile)
            score = 200 + s.troops;
        if (score < best) {
            best = score;
            target = i;
        }
    }
    if (target < 0) {
        // Out of sight: the unseen cell nearest the middle of what is
        // unseen, kept until it comes into sight, so that the side heads
        // one way instead of wherever the last reveal left a gap.
        if (st.explore_target >= 0 && !seen[st.explore_target].known) {
            target = st.explore_target;
        } else {
            double sum_x = 0, sum_y = 0;
            int unseen = 0;
            for (int i = 0; i < cell_count; ++i)
                if (!seen[i].known) {
                    sum_x += view.cells[i].centre().x;
                    sum_y += view.cells[i].centre().y;
                    ++unseen;
                }
            if (unseen > 0) {
                const auto mid_x = static_cast<std::int32_t>(sum_x / unseen);
                const auto mid_y = static_cast<std::int32_t>(sum_y / unseen);
                std::int32_t nearest = std::numeric_limits<std::int32_t>::max();
                for (int i = 0; i < cell_count; ++i)
                    if (!seen[i].known) {
                        const std::int32_t d = view.cells[i].centre().distance(mid_x, mid_y);
                        if (d < nearest) {
                            nearest = d;
                            target = i;
                        }
                    }
            }
            st.explore_target = target;
        }
    }
    measure_to_target(target);
    // Every level fills water when nothing else is left to reach.
    bool stuck = true;
    for (int i : own_cells)
        stuck = stuck && !exposed[i] && !front[i];
    if (level_rules.toward_target || stuck)
        plan_fill(target);
    plan_expansion();
    plan_routing();
    return presses();
}

}  // namespace

Brain_state make_brain_state(int level, unsigned seed)
{
    Brain_state state;
    state.level = std::clamp(level, lowest_level, highest_level);
    state.random.seed(seed);
    state.ordered_mask.fill(-1);
    state.ordered_at.fill(0);
    state.marching_until.fill(0);
    return state;
}

int decision_interval(int level) { return rules_by_level[std::clamp(level, lowest_level, highest_level) - lowest_level].think_every; }

std::vector<Player_command> decide(const Board& view, int side, Brain_state& state)
{
    ++state.tick;
    // A slow level thinks only now and then, from its first look on; its
    // clock runs on regardless.
    if ((state.tick - 1) % decision_interval(state.level) != 0)
        return {};
    Planner planner(view, side, state);
    return planner.run();
}

}  // namespace hexmarch
