// The 64-byte record on bytes: the layout written out by hand, round trips
// of awkward values, and the magic that keeps the stream in step.
#include "protocol/cell_record.h"

#include "tests/support/little_endian.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

using namespace hexmarch::protocol;

namespace {

using hexmarch::testing::le32;
using hexmarch::testing::le64;

std::string bytes_of(const Cell_record& record)
{
    std::string bytes;
    append_record(bytes, record);
    return bytes;
}

// The pointer is good only while the string lives and is not changed. decode_record is given no
// length, so the string must hold a whole record.
const unsigned char* as_bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

TEST(Cell_record, LayoutFieldByField)
{
    Cell_record record;
    record.column = 5;
    record.row = 2;
    record.owner = -1;
    record.is_base = 1;
    record.troops = 1.5;
    record.height = -2.25;
    record.base_size = 100;
    record.x = 90;
    record.y = 60;
    record.vectors = {true, false, true, false, false, true};

    // Offsets: magic 0, column 4, row 8, owner 12, is_base 16, padding 20, troops 24, height 32,
    // base_size 40, x 48, y 52, vectors 56, padding 62, which makes 64 bytes. Pieces containing
    // zero bytes are built with an explicit length, because a plain literal would stop at the
    // first zero.
    const std::string expected = std::string("\x4E\x61\xBC\x00", 4) + le32(5) + le32(2) + "\xFF\xFF\xFF\xFF" +
                                 le32(1) + std::string(4, '\0') + le64(1.5) + le64(-2.25) + le64(100) + le32(90) +
                                 le32(60) + std::string("\1\0\1\0\0\1", 6) + std::string(2, '\0');
    ASSERT_EQ(expected.size(), record_size);
    EXPECT_EQ(bytes_of(record), expected);

    Cell_record decoded;
    ASSERT_TRUE(decode_record(as_bytes(expected), decoded));
    EXPECT_EQ(decoded, record);
}

TEST(Cell_record, AwkwardValuesComeBackBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Cell_record record;
    } cases[] = {
        {"defaults", {}},
        {"extremes", {INT32_MIN, INT32_MAX, -2, 7, -0.0, 1e308, std::numeric_limits<double>::denorm_min(), -1, INT32_MIN, {true, true, true, true, true, true}}},
        {"not a number", {54, 27, 5, 0, nan, -std::numeric_limits<double>::infinity(), 3.0 / 7, 984, 672, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = bytes_of(c.record);
        ASSERT_EQ(bytes.size(), record_size);
        // Both gaps, bytes 62 to 63 and 20 to 23, are written as zeros, so equal records give
        // equal bytes.
        EXPECT_EQ(bytes.substr(62), std::string(2, '\0'));
        EXPECT_EQ(bytes.substr(20, 4), std::string(4, '\0'));
        Cell_record decoded;
        ASSERT_TRUE(decode_record(as_bytes(bytes), decoded));
        // Compared through the bytes again, since NaN is never equal to itself.
        EXPECT_EQ(bytes_of(decoded), bytes);
        // The byte comparison would still pass if the encoder changed a value the same way both
        // times, such as -0.0 to 0.0. Comparing bits with the original catches that, where ==
        // would call the two zeros equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(decoded.troops), std::bit_cast<std::uint64_t>(c.record.troops));
    }
}

TEST(Cell_record, AnyNonZeroVectorByteIsSetAndPaddingIsIgnored)
{
    std::string bytes = bytes_of({});
    // The vectors start at offset 56, one byte each, so these two lines set directions 1 and 4 to
    // values other than 1.
    bytes[56 + 1] = 7;
    bytes[56 + 4] = static_cast<char>(0xFF);
    bytes[20] = 'x';
    bytes[63] = 'y';
    Cell_record decoded;
    ASSERT_TRUE(decode_record(as_bytes(bytes), decoded));
    EXPECT_EQ(decoded.vectors, (std::array<bool, 6>{false, true, false, false, true, false}));
}

TEST(Cell_record, WrongMagicIsRefusedAndLeavesTheRecordAlone)
{
    const std::string good = bytes_of({});
    for (int at = 0; at < 4; ++at) {
        SCOPED_TRACE(at);
        std::string bad = good;
        // Flipping the lowest bit of one magic byte at a time, for example 0x4E to 0x4F, shows
        // that all four are compared.
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        Cell_record untouched;
        // A value other than the default, so a decoder that wrote troops before refusing would
        // show.
        untouched.troops = 42;
        EXPECT_FALSE(decode_record(as_bytes(bad), untouched));
        EXPECT_EQ(untouched.troops, 42);
    }
    // A stream shifted by one byte.
    const std::string shifted = "\n" + good.substr(0, 63);
    Cell_record record;
    EXPECT_FALSE(decode_record(as_bytes(shifted), record));
}
