#pragma once
// The bytes of every message of both directions, each built whole into one
// string, so that a caller can hand it to the connection as one write (or to
// several connections as the same buffer). Pure functions.

#include "protocol/cell_record.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hexmarch::protocol {

inline constexpr int board_records = 1540;  // every cell, in board order

// The rule switches that travel with a whole board.
struct Board_header {
    bool explore = true;
    bool hide_enemy_vectors = false;

    friend bool operator==(const Board_header&, const Board_header&) = default;
};

// Client to server.
std::string encode_connect(std::string_view name, std::int32_t back_port);  // "connect NAME PORT\n"
std::string encode_mouse(std::int32_t button, std::int32_t x, std::int32_t y);
std::string encode_key(std::uint32_t code, std::int32_t x, std::int32_t y);
std::string encode_disconnect();
// Server to client on the command connection: the answer to "connect".
std::string encode_connect_reply(std::int32_t slot);

// Server to client on the back connection. A whole board has board_records
// records (the caller's duty); an update any number of them.
std::string encode_new_board(Board_header header, std::span<const Cell_record> records);
std::string encode_update(std::span<const Cell_record> records);
std::string encode_shut_down();

// The same in pieces, for callers that produce records one by one: the
// head, then each record with append_record.
void append_new_board_head(std::string& out, Board_header header);
void append_update_head(std::string& out, std::int32_t count);

}  // namespace hexmarch::protocol
