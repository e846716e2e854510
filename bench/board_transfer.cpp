// The board over a loopback connection through the client's network loop: a
// whole board written by the server and stored by a client, and an update
// of 300 changed cells. The server's end is a Socket whose writer runs on
// its own thread, as the server's does; each iteration is one payload from
// the first byte written to the last record stored (the loop's count of
// what it read moves on). The writer waits for its turn spinning, as the
// timing thread does: on a virtual machine waking a sleeping thread alone
// takes some 60 us, which is the bench's cost and not the reader's.

#include "client/back_reader.h"
#include "client/client.h"
#include "common/socket.h"
#include "game/board.h"
#include "game/player_view.h"
#include "protocol/connect_reply.h"
#include "protocol/words.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace hexmarch;

namespace {

class Quiet_window : public Client_window {
    void post_connect() override {}
    void post_repaint() override {}
};

// A client joined on one connection to a server end that sends one message
// each time it is asked to; in the compact form when granted that.
class Link {
public:
    explicit Link(std::string message_bytes, bool compact = false) : message(std::move(message_bytes))
    {
        client.server_host = "127.0.0.1";
        client.window = &window;
        client.start_server_link();
        listening.listen_and_accept();
        client.send_connect();
        std::string word;
        while (listening >> word && word != protocol::connect_word) {
        }
        std::int32_t port = 0;
        listening >> word >> port;
        listening << (compact ? protocol::encode_compact_side(0, true) : protocol::encode_on_this_connection(0)).c_str();
        while (!client.side_known())
            std::this_thread::yield();
        writer = std::thread([this] {
            for (;;) {
                while (!go.exchange(false)) {
                }
                if (stopping)
                    return;
                listening.write_binary(message.data(), static_cast<std::int32_t>(message.size()));
            }
        });
    }
    ~Link()
    {
        stopping = true;
        go = true;
        writer.join();
        client.end_server_link();
    }

    // One message sent and waited for until the loop has stored it.
    void send_and_wait(const std::atomic<int>& count)
    {
        const int before = count.load();
        go = true;
        while (count.load() == before) {
            if (client.server_link_ended())
                throw std::runtime_error("the link ended");
        }
    }

    Socket listening{0};
    Quiet_window window;
    Client client{listening.local_port()};

private:
    std::string message;
    std::atomic<bool> go{false};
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
    const std::string message = server_board->encode_board();
    Link link(message);
    for (auto _ : state)
        link.send_and_wait(link.client.boards_read);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void update_of_300_cells(benchmark::State& state)
{
    const auto server_board = busy_board();
    for (int i = 0; i < 300; ++i)
        server_board->cells[(i * 5) % cell_count].changed = true;
    Link link(server_board->encode_changes());
    {
        // Some records are own cells: the reveal runs too.
        std::lock_guard guard(link.client.board.cells_lock);
        link.client.board.explore = true;
        link.client.board.own_side = 2;
    }
    for (auto _ : state)
        link.send_and_wait(link.client.updates_read);
    state.SetItemsProcessed(state.iterations() * 300);
}

// The same two in the compact form, as our client reads them from our server.
void compact_whole_board(benchmark::State& state)
{
    const auto server_board = busy_board();
    server_board->explore = false;  // every cell with its terrain
    const std::string message = Player_view(0, Board_form::compact).encode_board(*server_board);
    Link link(message, true);
    for (auto _ : state)
        link.send_and_wait(link.client.boards_read);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void compact_update_of_300_cells(benchmark::State& state)
{
    const auto server_board = busy_board();
    server_board->explore = false;
    Player_view view(2, Board_form::compact);
    view.encode_board(*server_board);
    for (int i = 0; i < 300; ++i) {
        Cell& c = server_board->cells[(i * 5) % cell_count];
        c.troops = c.troops > 50 ? c.troops - 7.5 : c.troops + 7.5;
        c.owner = (c.owner + 2) % 7 - 1;
    }
    Link link(view.encode_update(*server_board), true);
    {
        std::lock_guard guard(link.client.board.cells_lock);
        link.client.board.explore = true;
        link.client.board.own_side = 2;
    }
    for (auto _ : state)
        link.send_and_wait(link.client.updates_read);
    state.SetItemsProcessed(state.iterations() * 300);
}

}  // namespace

BENCHMARK(compact_whole_board)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(compact_update_of_300_cells)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(whole_board)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(update_of_300_cells)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace {

// The reader's own share, without sockets or threads: the same bytes fed to
// the client's reader in pieces as big as the link's receive buffer.
void feed_in_pieces(Back_reader& reader, std::string_view bytes)
{
    constexpr std::size_t piece = 128 * 1024;
    while (!bytes.empty()) {
        std::string_view chunk = bytes.substr(0, piece);
        bytes.remove_prefix(chunk.size());
        while (!chunk.empty())
            chunk.remove_prefix(reader.take(chunk).consumed);
    }
}

void read_whole_board(benchmark::State& state)
{
    const std::string message = busy_board()->encode_board();
    auto board = std::make_unique<Board>();
    Back_reader reader(*board);
    for (auto _ : state)
        feed_in_pieces(reader, message);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void read_update_of_300_cells(benchmark::State& state)
{
    const auto server_board = busy_board();
    for (int i = 0; i < 300; ++i)
        server_board->cells[(i * 5) % cell_count].changed = true;
    const std::string message = server_board->encode_changes();
    auto board = std::make_unique<Board>();
    board->explore = true;
    board->own_side = 2;
    Back_reader reader(*board);
    for (auto _ : state)
        feed_in_pieces(reader, message);
    state.SetItemsProcessed(state.iterations() * 300);
}

}  // namespace

BENCHMARK(read_whole_board)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_update_of_300_cells)->Unit(benchmark::kMicrosecond);
