/*
 * Samples how many cells each side holds as game time goes on, and turns the samples into the end
 * screen's words and chart. Score_history::note() keeps at most one sample for a second, in rising
 * order of time, and the two free functions rely on that order.
 */
#include "client/score.h"

#include "game/side_names.h"

#include <algorithm>
#include <chrono>

namespace hexmarch {

void Score_history::note(const Status_facts& facts, const std::array<Side_figures, sides>& figures)
{
    if (!facts.board_seen)
        return;
    const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(facts.game_time).count());
    const bool winner = facts.winner >= 0;
    if (!kept.empty() && seconds < kept.back().seconds) {
        kept.clear();
        won = false;
    }
    if (!winner)
        won = false;
    // The last picture of a won game counts, even within its second.
    const bool due = kept.empty() || seconds > kept.back().seconds || (winner && !won);
    if (!due || won)
        return;
    Score_sample sample;
    sample.seconds = seconds;
    for (std::size_t side = 0; side < sides; ++side)
        sample.cells[side] = figures[side].cells;
    if (!kept.empty() && kept.back().seconds == seconds)
        kept.back() = sample;
    else
        kept.push_back(sample);
    won = winner;
}

Score_summary score_summary(const Score_history& history, const Status_facts& facts)
{
    Score_summary summary;
    if (facts.winner >= 0 && facts.winner < sides) {
        const auto side = static_cast<std::size_t>(facts.winner);
        summary.winner = side_names[side];
        if (!facts.names[side].empty())
            summary.winner += " (" + facts.names[side] + ")";
        summary.winner += facts.winner == facts.own_side ? " wins: you won!" : " wins";
    }
    summary.length = "Game length: " + clock_text(facts.game_time);
    for (std::int32_t side = 0; side < sides; ++side) {
        bool held = false;
        for (const Score_sample& sample : history.samples())
            held = held || sample.cells[static_cast<std::size_t>(side)] > 0;
        if (held)
            summary.sides.push_back(side);
    }
    if (facts.own_side >= 0 && facts.own_side < sides) {
        const Score_sample* best = nullptr;
        // The strict comparison keeps the earliest of equal bests: 52 cells at 250 s and again at
        // 300 s gives 250 s.
        for (const Score_sample& sample : history.samples())
            if (best == nullptr || sample.cells[static_cast<std::size_t>(facts.own_side)] >
                                       best->cells[static_cast<std::size_t>(facts.own_side)])
                best = &sample;
        if (best != nullptr && best->cells[static_cast<std::size_t>(facts.own_side)] > 0)
            summary.best_moment = "Your best moment: " +
                                  std::to_string(best->cells[static_cast<std::size_t>(facts.own_side)]) +
                                  " cells at " + clock_text(std::chrono::seconds(best->seconds));
    }
    return summary;
}

// The parameter sides hides the constant of that name; each entry must be an index into cells.
// Both divisors are at least 1, so a lone sample at 0 s does not divide by zero. With the last
// sample at 400 s and a most of 52, 13 cells at 100 s lie at 0.25 across and 0.25 up.
Score_chart_lines score_chart_lines(const std::vector<Score_sample>& samples, const std::vector<std::int32_t>& sides)
{
    Score_chart_lines chart;
    for (const Score_sample& sample : samples)
        for (const std::int32_t side : sides)
            chart.most_cells = std::max(chart.most_cells, sample.cells[static_cast<std::size_t>(side)]);
    const int last = samples.empty() ? 1 : std::max(1, samples.back().seconds);
    for (const std::int32_t side : sides) {
        std::vector<Chart_point> line;
        for (const Score_sample& sample : samples)
            line.push_back({double(sample.seconds) / last,
                            double(sample.cells[static_cast<std::size_t>(side)]) / chart.most_cells});
        chart.lines.emplace_back(side, std::move(line));
    }
    return chart;
}

}  // namespace hexmarch
