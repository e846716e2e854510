#pragma once
// One client's command connection, served on the network loop: its bytes go
// through the protocol's Command_decoder, and each whole command is carried
// out: "connect" (reply with the slot number, open the back connection),
// "key" and "mouse" (applied to the board with the slot as the side),
// "disconnect". Words that are no command are skipped with the fields of
// unknown messages. A client that sent "one-connection" before "connect"
// gets its answer and its boards on the command connection
// (protocol/connect_reply.h), and no back connection is opened. One that
// sent "watch" before "connect" is a spectator: it moves to a spectator's
// place, is no player and may give no orders. A connection that finds every
// slot held may only watch: a "connect" without "watch", or no "watch"
// within the watch wait, ends it.
//
// A slot counts as connected only once a whole "connect" has come, within
// the connect limit. A later "connect" changes nothing unless it changes the
// name, and a name changes at most once per rename interval; then it is
// carried out as the first one was (a new reply and back connection), and
// the others learn the new name once.
//
// However the handler ends (a "disconnect", a failed read, a back connection
// that cannot be opened, a drop, the takeover of a silent slot, the server
// closing), it frees its slot, closes its back connection and counts its
// client out, then closes its command connection. A failure that a peer
// caused is reported at a limited rate.
//
// Threads: everything on the loop; the Server makes one per accepted
// connection and keeps it until it ends.

#include "game/player_view.h"
#include "protocol/command_decoder.h"
#include "server/back_connection.h"
#include "server/command_rate.h"
#include "server/metrics.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hexmarch {

class Server;

class Client_handler : public std::enable_shared_from_this<Client_handler> {
public:
    using Socket = asio::ip::tcp::socket;

    // command: the accepted command connection.
    Client_handler(Server& server, int slot, std::shared_ptr<Socket> command);
    void start();
    // Ends the client's stay at once; harmless when called again. A side
    // whose client asked for a seat is held for its return (server/seats.h)
    // unless it ends for good: it left, or the operator sent it away.
    void end();
    void end_for_good();

private:
    void read_more();
    // Carries out the commands in what was read, until it runs out or a
    // command waits for the network (paused).
    void take_read();
    void carry_out(const protocol::Command& command);
    void connect(const protocol::Command& command);
    void open_back_connection(std::int32_t port);
    void back_connection_opened(const std::shared_ptr<Socket>& back);
    void disconnect();
    void resume();
    // Reports the failure, then ends.
    void fail(const std::string& report, Peer_fault kind = Peer_fault::back_connection_failed);
    // True when a key or mouse command may pass the connection's rate.
    bool within_rate();
    // Key and mouse commands of a spectator: refused and counted.
    bool may_order();
    void watch();

    Server& server;
    // The slot, or a spectator's place (server.h); a client that asks to
    // watch moves to one.
    int slot;
    std::shared_ptr<Socket> command;
    asio::io_context& loop;
    protocol::Command_decoder decoder;
    std::array<char, 4096> input{};
    std::size_t input_at = 0;
    std::size_t input_end = 0;
    bool paused = false;
    bool ended = false;
    asio::steady_timer connect_limit;
    asio::steady_timer waiting;  // the back connection's limit; the leave pause
    // Where the command connection came from: the back connection goes there.
    std::string peer_address;
    std::string peer;  // with its port, for the reports
    std::optional<Command_rate> rate;
    bool one_connection_asked = false;
    bool compact_asked = false;
    bool watch_asked = false;
    bool for_good = false;
    Board_form form() const { return compact_asked ? Board_form::compact : Board_form::full; }
    bool joined = false;
    std::string name;
    std::optional<std::chrono::steady_clock::time_point> renamed_at;
    std::string reply;  // being written
    std::shared_ptr<Socket> connecting;
    std::shared_ptr<Back_connection> leaving;
    // The queue on the command connection, once one connection was granted.
    std::shared_ptr<Back_connection> here;
};

}  // namespace hexmarch
