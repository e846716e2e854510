// Drawing the client's board picture: a whole board (a paint of the window)
// and one update's worth of single cells (the server-link thread), drawn
// alone and drawn and shown in the window.

#include "client/client.h"
#include "client/qt/board_picture.h"
#include "client/qt/board_view.h"
#include "client/qt/main_window.h"
#include "game/board.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <cstdlib>
#include <memory>
#include <vector>

namespace hexmarch {
namespace {

// A board in the middle of a game, the same every run: explored terrain of
// every height, about half the cells held with troops, many vectors, bases.
void fill_mid_game(Board& board)
{
    int k = 0;
    for (Cell& cell : board.cells) {
        cell.explored = true;
        cell.height = (k * 37) % 201 - 100;
        if (k % 2 == 0) {
            cell.owner = k % 6;
            cell.troops = (k * 13) % 100 + 1;
            cell.vectors[k % 6] = k % 3 != 0;
            cell.vectors[(k + 2) % 6] = k % 5 == 0;
        }
        cell.is_base = k % 40 == 0;
        cell.base_size = cell.is_base ? 100 - k % 30 : 0;
        ++k;
    }
}

void full_board_draw(benchmark::State& state)
{
    Board board;
    fill_mid_game(board);
    Board_picture picture(board);
    for (auto _ : state) {
        picture.draw_board();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cell_count);
}
BENCHMARK(full_board_draw)->Unit(benchmark::kMillisecond);

// Spread over the whole board, as the fronts of a game are.
constexpr int changed = 300;

std::vector<const Cell*> spread_update(const Board& board)
{
    std::vector<const Cell*> update;
    for (int i = 0; i < changed; ++i)
        update.push_back(&board.cells[i * 5 + i % 5]);
    return update;
}

void update_of_300_cells(benchmark::State& state)
{
    Board board;
    fill_mid_game(board);
    Board_picture picture(board);
    const std::vector<const Cell*> update = spread_update(board);
    for (auto _ : state) {
        picture.draw_cells(update);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * changed);
}
BENCHMARK(update_of_300_cells)->Unit(benchmark::kMillisecond);

// Counts the paints the window's board view gets.
class Paint_counter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

// The update as the link thread hands it over, and the window's event loop
// until the board view has painted it.
void update_of_300_cells_shown(benchmark::State& state)
{
    Client client;
    fill_mid_game(client.board);
    Main_window window(client);
    window.show();
    QApplication::processEvents();
    Paint_counter counter;
    window.view()->installEventFilter(&counter);
    const std::vector<const Cell*> update = spread_update(client.board);
    for (auto _ : state) {
        const int before = counter.paints;
        client.board_window->draw_cells(update);
        while (counter.paints == before)
            QApplication::processEvents(QEventLoop::AllEvents);
    }
    state.counters["paints_per_update"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * changed);
}
BENCHMARK(update_of_300_cells_shown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hexmarch

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The picture's palette, any paint device and the window want an
    // application.
    const auto app = std::make_unique<QApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
