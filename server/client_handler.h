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
// On a server with several games (server/game_host.h), the game requests of
// protocol/game_list.h come before "connect": the list is written on the
// command connection; a join or an open moves the connection, with what it
// read and asked so far, to a handler of the other game (once: a second
// move is refused). A refusal is a line, then the end. A game with a
// password takes a "connect" only from a connection that proved it; any
// other is closed.
//
// Threads: everything on the loop; the Server makes one per accepted
// connection and keeps it until it ends.

#include "game/player_view.h"
#include "protocol/command_decoder.h"
#include "protocol/game_list.h"
#include "server/back_connection.h"
#include "server/command_rate.h"
#include "server/metrics.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hexmarch {

class Server;

// What moves with a connection to another game of the host.
struct Carried_connection {
    std::shared_ptr<asio::ip::tcp::socket> command;
    protocol::Command_decoder decoder;
    std::string unread;  // read, not yet carried out
    std::string address;
    std::string peer;
    bool one_connection_asked = false;
    bool compact_asked = false;
    bool watch_asked = false;
    bool admitted = false;  // proved the game's password
    bool opener = false;    // opened the game
    // A newcomer the first game had no place for, waiting here until it
    // asks for its game; it has not moved yet, and may not play here
    // unless it asked.
    bool overflow = false;
};

class Client_handler : public std::enable_shared_from_this<Client_handler> {
public:
    using Socket = asio::ip::tcp::socket;

    // command: the accepted command connection.
    Client_handler(Server& server, int slot, std::shared_ptr<Socket> command);
    // A connection that moved here from another game.
    Client_handler(Server& server, int slot, Carried_connection carried);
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
    // Key and mouse commands of a spectator, or of a connection that has
    // not proved its game's password: refused and counted.
    bool may_order();
    void watch();
    // The game requests (server/game_host.h).
    void game_request(const protocol::Command& command);
    // proved: the game's password, when it has one (else only a seat's
    // token admits the connection).
    void join(const std::shared_ptr<Server>& game, bool opened, bool proved);
    // Writes text, then goes on reading, or (refusing) ends.
    // then: what follows once it is written; none: reading goes on.
    void answer(std::string text, std::function<void()> then);
    void refuse(protocol::Refusal refusal);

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
    bool moved = false;       // came from another game, or left for one
    bool moved_away = false;  // left: the socket is the other handler's now
    bool admitted = false;
    bool opener = false;
    bool asked_for_games = false;  // knows the game requests: refusals are told
    bool overflow = false;
    std::optional<protocol::Game_proof> proof;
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
