// Bytes to each client per tick in a game of six level-3 computer players,
// explore and hidden enemy vectors on, played on the model: each player's
// view encodes its update in the full form (fog, nothing unchanged) and in
// the compact form; the compact and full streams are also run through one
// zlib stream per client at level 1, flushed per message, to weigh
// compression against the field deltas alone. The counters are medians over
// the clients' ticks of each third of the game (opening, middle, late) and
// the size of a compact whole board (fog off, so every cell carries its
// terrain). The timed part is the six views' encoding of one tick.

#include "game/player_view.h"
#include "tests/support/match.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// One deflate stream for the life of a connection, flushed at each message.
class Deflated {
public:
    Deflated() { deflateInit(&stream, 1); }
    ~Deflated() { deflateEnd(&stream); }
    Deflated(const Deflated&) = delete;
    Deflated& operator=(const Deflated&) = delete;

    std::size_t size_of(const std::string& message)
    {
        out.resize(deflateBound(&stream, message.size()) + 64);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
        stream.avail_in = static_cast<uInt>(message.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_SYNC_FLUSH);
        return out.size() - stream.avail_out;
    }

private:
    z_stream stream{};
    std::vector<Bytef> out;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Client_streams {
    Player_view full;
    Player_view compact;
    Deflated full_deflated;
    Deflated compact_deflated;
    explicit Client_streams(int side) : full(side, Board_form::full), compact(side, Board_form::compact) {}
};

void bytes_per_client_per_tick(benchmark::State& state)
{
    Match_rules rules;
    rules.sides = {0, 1, 2, 3, 4, 5};
    rules.bases = 3;
    rules.explore = true;
    rules.hide_enemy_vectors = true;
    rules.tick_limit = 1200;
    Match match(rules, 19);
    for (int side : rules.sides)
        match.set_brain(side, 3, 200 + side);
    std::vector<std::unique_ptr<Client_streams>> clients;
    for (int side : rules.sides) {
        clients.push_back(std::make_unique<Client_streams>(side));
        clients.back()->full.encode_board(match.board());
        clients.back()->compact.encode_board(match.board());
    }
    struct Ticks {
        std::vector<double> full, compact, full_zlib, compact_zlib;
    };
    std::vector<std::array<double, 4>> per_tick;  // one per client and tick
    std::vector<int> tick_of;
    while (match.step()) {
        for (auto& c : clients) {
            const std::string full = c->full.encode_update(match.board());
            const std::string compact = c->compact.encode_update(match.board());
            per_tick.push_back({static_cast<double>(full.size()), static_cast<double>(compact.size()),
                                static_cast<double>(c->full_deflated.size_of(full)),
                                static_cast<double>(c->compact_deflated.size_of(compact))});
            tick_of.push_back(match.ticks());
        }
    }
    const int ticks = match.ticks();
    std::array<Ticks, 3> thirds;
    for (std::size_t k = 0; k < per_tick.size(); ++k) {
        Ticks& t = thirds[std::min(2, tick_of[k] * 3 / (ticks + 1))];
        t.full.push_back(per_tick[k][0]);
        t.compact.push_back(per_tick[k][1]);
        t.full_zlib.push_back(per_tick[k][2]);
        t.compact_zlib.push_back(per_tick[k][3]);
    }

    // The timed part: as the server's tick does it, the records taken once
    // and six clients' updates encoded in the form of the argument, on the
    // board as the game ended.
    const bool compact = state.range(0) != 0;
    Board_records records;
    for (auto _ : state) {
        records.take(match.board());
        for (auto& c : clients)
            benchmark::DoNotOptimize(compact ? c->compact.encode_update(match.board(), records)
                                             : c->full.encode_update(match.board(), records));
    }

    const char* names[] = {"open", "mid", "late"};
    for (int third = 0; third < 3; ++third) {
        const std::string n = names[third];
        state.counters[n + "_full"] = median(thirds[third].full);
        state.counters[n + "_compact"] = median(thirds[third].compact);
        state.counters[n + "_full_zlib"] = median(thirds[third].full_zlib);
        state.counters[n + "_compact_zlib"] = median(thirds[third].compact_zlib);
    }
    state.counters["ticks"] = ticks;
    Board seen;
    Seeded_random terrain(23);
    seen.set_random_source(terrain);
    seen.initialise(false, false, false, false);
    seen.generate_terrain();
    for (int side : rules.sides)
        seen.place_bases(side, 3, false);
    state.counters["compact_board"] =
        static_cast<double>(Player_view(0, Board_form::compact).encode_board(seen).size());
    state.counters["full_board"] = static_cast<double>(Player_view(0, Board_form::full).encode_board(seen).size());
}
BENCHMARK(bytes_per_client_per_tick)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
