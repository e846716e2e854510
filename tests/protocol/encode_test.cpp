// The exact bytes of every message, written out here, independently of the
// encoders under test.
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hexmarch::protocol;

// Each row sets an encoder's result beside literal bytes, so a changed word, field order or
// closing newline fails here. The rows take in a negative coordinate and 4294967295, the largest
// 32-bit unsigned value, which must not come out negative.
TEST(Encode, CommandLinesAndTheReply)
{
    const struct {
        std::string encoded;
        const char* bytes;
    } cases[] = {
        {encode_connect("tester", 40321), "connect tester 40321\n"},
        {encode_connect("host-1", 0), "connect host-1 0\n"},
        {encode_mouse(button_left, 130, 250), "mouse 0 130 250\n"},
        {encode_mouse(button_shift_left, -417, 300), "mouse 1 -417 300\n"},
        {encode_mouse(button_right, 65535, 4464), "mouse 2 65535 4464\n"},
        {encode_key(key_attack, 40, 60), "key 97 40 60\n"},
        {encode_key(key_fill, 0, 0), "key 102 0 0\n"},
        {encode_key(key_scuttle, 1, 2), "key 115 1 2\n"},
        {encode_key(4294967295u, 1, 2), "key 4294967295 1 2\n"},
        {encode_disconnect(), "disconnect\n"},
        {encode_connect_reply(0), "0\n"},
        {encode_connect_reply(5), "5\n"},
        {encode_shut_down(), "shut-down\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.encoded, c.bytes);
    EXPECT_EQ(game_port, 3333);
}

TEST(Encode, BoardMessagesAreTheirHeadThenTheRecords)
{
    std::vector<Cell_record> records(3);
    // Columns 1, 2 and 3 make the records differ, so records written in the wrong order would be
    // noticed.
    for (int i = 0; i < 3; ++i)
        records[i].column = i + 1;
    std::string bodies;
    // The bodies come from append_record itself, so this test pins heads, counts and order, not
    // the bytes of a record.
    for (const Cell_record& record : records)
        append_record(bodies, record);

    EXPECT_EQ(encode_update({}), "update-board\n0\n");
    EXPECT_EQ(encode_update(records), "update-board\n3\n" + bodies);

    // The flags are written as 1 or 0 in member order, and unlike an update's head there is no
    // count.
    const struct {
        Board_header header;
        const char* head;
    } headers[] = {
        {{true, false}, "new-board\n1 0\n"},
        {{false, true}, "new-board\n0 1\n"},
        {{true, true}, "new-board\n1 1\n"},
        {{false, false}, "new-board\n0 0\n"},
    };
    for (const auto& h : headers)
        EXPECT_EQ(encode_new_board(h.header, records), h.head + bodies);

    // In pieces, the same bytes.
    std::string pieces;
    // The count goes out before any record, so the caller must then append exactly that many.
    append_update_head(pieces, 3);
    for (const Cell_record& record : records)
        append_record(pieces, record);
    EXPECT_EQ(pieces, encode_update(records));
}
