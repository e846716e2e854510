// The board over a loopback connection: a whole board written by the server
// and read back by a client, and an update of 300 changed cells. The writer
// runs on its own thread, as the server's does; each iteration is one
// payload from the first byte written to the last record stored.

#include "client/back_reader.h"
#include "common/socket.h"
#include "game/board.h"
#include "game/player_view.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <stdexcept>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>

using namespace hexmarch;

namespace {

// A connected pair of Sockets and a writer thread that sends one message
// each time it is asked to.
class Link {
public:
    explicit Link(std::string message_bytes) : message(std::move(message_bytes))
    {
        server.connect_to("127.0.0.1", client.local_port());
        client.listen_and_accept();
        writer = std::thread([this] {
            for (;;) {
                go.acquire();
                if (stopping)
                    return;
                server.write_binary(message.data(), static_cast<std::int32_t>(message.size()));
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
    // One message read and stored as the client's link thread does it.
    void read(Back_reader& reader, protocol::Board_message::Kind expected)
    {
        if (reader.next() != expected)
            throw std::runtime_error("unexpected message");
    }
    Socket client{0};

private:
    Socket server{-1};
    std::string message;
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
    const std::string message = server_board->encode_board();
    Link link(message);
    Back_reader reader(link.client.connection(), *client_board);
    for (auto _ : state) {
        link.send_one();
        link.read(reader, protocol::Board_message::Kind::new_board);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void update_of_300_cells(benchmark::State& state)
{
    const auto server_board = busy_board();
    for (int i = 0; i < 300; ++i)
        server_board->cells[(i * 5) % cell_count].changed = true;
    auto client_board = std::make_unique<Board>();
    client_board->explore = true;
    client_board->own_side = 2;  // some records are own cells: the reveal runs too
    Link link(server_board->encode_changes());
    Back_reader reader(link.client.connection(), *client_board);
    for (auto _ : state) {
        link.send_one();
        link.read(reader, protocol::Board_message::Kind::update);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

// The same two in the compact form, as our client reads them.
void compact_whole_board(benchmark::State& state)
{
    const auto server_board = busy_board();
    server_board->explore = false;  // every cell with its terrain
    auto client_board = std::make_unique<Board>();
    const std::string message = Player_view(0, Board_form::compact).encode_board(*server_board);
    Link link(message);
    Back_reader reader(link.client.connection(), *client_board);
    reader.use_compact();
    for (auto _ : state) {
        link.send_one();
        link.read(reader, protocol::Board_message::Kind::new_board);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void compact_update_of_300_cells(benchmark::State& state)
{
    auto server_board = busy_board();
    server_board->explore = false;
    Player_view view(2, Board_form::compact);
    view.encode_board(*server_board);
    for (int i = 0; i < 300; ++i) {
        Cell& c = server_board->cells[(i * 5) % cell_count];
        c.troops = c.troops > 50 ? c.troops - 7.5 : c.troops + 7.5;
        c.owner = (c.owner + 2) % 7 - 1;
    }
    const std::string message = view.encode_update(*server_board);
    auto client_board = std::make_unique<Board>();
    client_board->explore = true;
    client_board->own_side = 2;
    Link link(message);
    Back_reader reader(link.client.connection(), *client_board);
    reader.use_compact();
    for (auto _ : state) {
        link.send_one();
        link.read(reader, protocol::Board_message::Kind::update);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

}  // namespace

BENCHMARK(compact_whole_board)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(compact_update_of_300_cells)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(whole_board)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(update_of_300_cells)->Unit(benchmark::kMicrosecond)->UseRealTime();
