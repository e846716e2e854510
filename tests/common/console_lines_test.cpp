// Cutting console input into lines: however the bytes arrive, the same
// lines come out, an over-long line is refused once and skipped, and what
// is held stays within a line and one piece.

#include "common/console_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hexmarch {
namespace {

constexpr std::size_t longest = 8;

// Every line as taken, "(too long)" for a refusal, the input fed in pieces
// of the given size.
std::vector<std::string> cut(const std::string& input, std::size_t piece, std::size_t* most_held = nullptr)
{
    Console_lines lines(longest);
    std::vector<std::string> taken;
    std::string line;
    auto note = [&](Console_lines::Piece got) {
        taken.push_back(got == Console_lines::Piece::line ? line : "(too long)");
    };
    for (std::size_t at = 0; at < input.size(); at += piece) {
        for (auto got = lines.take(line); got != Console_lines::Piece::none; got = lines.take(line))
            note(got);
        lines.add(std::string_view(input).substr(at, piece));
        if (most_held != nullptr)
            *most_held = std::max(*most_held, lines.held_bytes());
    }
    for (auto got = lines.take_last(line); got != Console_lines::Piece::none; got = lines.take_last(line))
        note(got);
    return taken;
}

TEST(Console_lines, TheSameLinesWhateverThePiecesAndLongLinesRefusedOnce)
{
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"start\nstop\n", {"start", "stop"}},
        {"status", {"status"}},                  // the last line needs no line feed
        {"\n\nexit\n", {"", "", "exit"}},
        {"12345678\n", {"12345678"}},            // exactly the limit
        {"123456789\nstatus\n", {"(too long)", "status"}},
        {"123456789", {"(too long)"}},
        {std::string(100, 'x') + "\nexit\n", {"(too long)", "exit"}},
        {"ok\n" + std::string(50, 'y') + "\n" + std::string(9, 'z') + "\nbases 3", {"ok", "(too long)", "(too long)", "bases 3"}},
        {"a\r\n", {"a\r"}},  // the panel's words take the carriage return as a blank
    };
    for (const auto& c : cases)
        for (std::size_t piece : {1u, 3u, 4096u}) {
            SCOPED_TRACE(c.input.substr(0, 20) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(cut(c.input, piece), c.lines);
        }
}

TEST(Console_lines, AnEndlessLineHoldsNoMoreThanALineAndAPiece)
{
    std::size_t most_held = 0;
    const std::string input = std::string(1 << 20, 'w') + "\nstatus\n";
    EXPECT_EQ(cut(input, 4096, &most_held), (std::vector<std::string>{"(too long)", "status"}));
    EXPECT_LE(most_held, longest + 4096);
}

}  // namespace
}  // namespace hexmarch
