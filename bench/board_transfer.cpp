// The board over a loopback connection: a whole board written by the server
// and read back by a client, and an update of 300 changed cells. The writer
// runs on its own thread, as the server's does; each iteration is one
// payload from the first byte written to the last record stored.

#include "common/socket.h"
#include "game/board.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

using namespace hexmarch;

namespace {

// A connected pair of Sockets and a writer thread that sends one payload
// each time it is asked to.
class Link {
public:
    explicit Link(std::function<void(Socket&)> write_payload) : write(std::move(write_payload))
    {
        server.connect_to("127.0.0.1", client.local_port());
        client.listen_and_accept();
        writer = std::thread([this] {
            for (;;) {
                go.acquire();
                if (stopping)
                    return;
                write(server);
            }
        });
    }
    ~Link()
    {
        stopping = true;
        go.release();
        writer.join();
    }

    void send_one() { go.release(); }
    Socket client{0};

private:
    Socket server{-1};
    std::function<void(Socket&)> write;
    std::binary_semaphore go{0};
    std::atomic<bool> stopping{false};
    std::thread writer;
};

// A server board with some of everything: owners, bases, vectors, terrain.
std::unique_ptr<Board> busy_board()
{
    auto board = std::make_unique<Board>();
    board->explore = true;
    for (int i = 0; i < cell_count; ++i) {
        Cell& c = board->cells[i];
        c.owner = i % 7 - 1;
        c.is_base = i % 37 == 0 ? 1 : 0;
        c.base_size = c.is_base ? 100 : 0;
        c.troops = (i * 13) % 100 + 0.5;
        c.height = (i * 7) % 200 - 100 + 0.25;
        for (int d = 0; d < 6; ++d)
            c.vectors[d] = ((i + d) % 4) == 0;
    }
    return board;
}

void whole_board(benchmark::State& state)
{
    const auto server_board = busy_board();
    auto client_board = std::make_unique<Board>();
    Link link([&](Socket& socket) { server_board->write_board(socket); });
    for (auto _ : state) {
        link.send_one();
        client_board->read_board(link.client);
    }
    state.SetBytesProcessed(state.iterations() * (4 + cell_count * 64));
}

void update_of_300_cells(benchmark::State& state)
{
    const auto server_board = busy_board();
    for (int i = 0; i < 300; ++i)
        server_board->cells[(i * 5) % cell_count].changed = true;
    auto client_board = std::make_unique<Board>();
    client_board->explore = true;
    client_board->own_side = 2;  // some records are own cells: the reveal runs too
    Link link([&](Socket& socket) { server_board->write_changes(socket); });
    for (auto _ : state) {
        link.send_one();
        client_board->read_changes(link.client);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

}  // namespace

BENCHMARK(whole_board)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(update_of_300_cells)->Unit(benchmark::kMicrosecond)->UseRealTime();
