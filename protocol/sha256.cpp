/*
 * Computes SHA-256 and HMAC-SHA-256, writes a digest as hexadecimal and compares two texts without
 * stopping at the first difference. Bytes given to add gather in a 64-byte block, compress folds
 * each full block into the state, and finish pads the rest and reads the state out. finish uses
 * the object up, so every hash here starts with a fresh one.
 */
#include "protocol/sha256.h"

#include <algorithm>
#include <cstddef>

namespace hexmarch::protocol {
namespace {

constexpr std::array<std::uint32_t, 64> round_constants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// by must be 1 to 31: at 0 the left shift would be by 32, which is undefined for this type.
constexpr std::uint32_t rotate_right(std::uint32_t value, int by) { return (value >> by) | (value << (32 - by)); }

class Sha256 {
public:
    void add(std::string_view bytes)
    {
        for (const char byte : bytes) {
            block[filled++] = static_cast<std::uint8_t>(byte);
            // compress sets filled back to 0, so add always leaves room for at least one byte,
            // which finish needs for its 0x80. How a message is split over calls makes no
            // difference.
            if (filled == block.size())
                compress();
        }
        length += bytes.size();
    }

    Digest finish()
    {
        const std::uint64_t bits = length * 8;
        block[filled++] = 0x80;
        // The last 8 bytes of the final block belong to the length. After 55 bytes of message
        // filled is 56 and one block is enough; after 56 it is 57, so this block is closed with
        // zeros and the length goes into another.
        if (filled > 56) {
            while (filled < block.size())
                block[filled++] = 0;
            compress();
        }
        while (filled < 56)
            block[filled++] = 0;
        // High byte first: a 3-byte message has 24 bits, so the block ends in 0x18.
        for (int shift = 56; shift >= 0; shift -= 8)
            block[filled++] = static_cast<std::uint8_t>(bits >> shift);
        compress();
        Digest digest{};
        for (std::size_t word = 0; word < state.size(); ++word)
            for (std::size_t byte = 0; byte < 4; ++byte)
                digest[word * 4 + byte] = static_cast<std::uint8_t>(state[word] >> (24 - 8 * byte));
        return digest;
    }

private:
    void compress()
    {
        std::array<std::uint32_t, 64> schedule{};
        // Words are read high byte first: "abc" with its padding begins with 0x61626380.
        for (std::size_t i = 0; i < 16; ++i)
            schedule[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
                          std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                rotate_right(schedule[i - 15], 7) ^ rotate_right(schedule[i - 15], 18) ^ (schedule[i - 15] >> 3);
            const std::uint32_t s1 =
                rotate_right(schedule[i - 2], 17) ^ rotate_right(schedule[i - 2], 19) ^ (schedule[i - 2] >> 10);
            schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
        }
        // These are copies, so state keeps the values from before the rounds for the addition at
        // the end.
        auto [a, b, c, d, e, f, g, h] = state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
            // Takes the bit of f where e has a 1 and the bit of g where it has a 0.
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + round_constants[i] + schedule[i];
            const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            // The order matters: each variable is handed on before it is overwritten, and a comes
            // last because b needs its old value.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::array<std::uint32_t, 8> worked{a, b, c, d, e, f, g, h};
        for (std::size_t i = 0; i < state.size(); ++i)
            state[i] += worked[i];
        filled = 0;
    }

    std::array<std::uint32_t, 8> state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> block{};
    std::size_t filled = 0;
    std::uint64_t length = 0;
};

constexpr std::size_t block_size = 64;

}  // namespace

Digest sha256(std::string_view bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.finish();
}

Digest hmac_sha256(std::string_view key, std::string_view message)
{
    std::string padded_key(block_size, '\0');
    // A key must fill exactly one block: a longer one is replaced by its 32-byte digest, and what
    // is left stays zero. A key of exactly 64 bytes is used as it is.
    if (key.size() > block_size) {
        const Digest short_key = sha256(key);
        std::copy(short_key.begin(), short_key.end(), padded_key.begin());
    } else {
        std::copy(key.begin(), key.end(), padded_key.begin());
    }
    std::string inner_pad(block_size, '\0');
    std::string outer_pad(block_size, '\0');
    for (std::size_t i = 0; i < block_size; ++i) {
        inner_pad[i] = static_cast<char>(padded_key[i] ^ 0x36);
        outer_pad[i] = static_cast<char>(padded_key[i] ^ 0x5c);
    }
    Sha256 inner;
    // The pad fills the first block by itself, so the message starts on a block boundary.
    inner.add(inner_pad);
    inner.add(message);
    const Digest inner_digest = inner.finish();
    Sha256 outer;
    outer.add(outer_pad);
    // The outer hash takes the 32 raw bytes of the inner digest, not their hexadecimal text.
    outer.add(std::string_view(reinterpret_cast<const char*>(inner_digest.data()), inner_digest.size()));
    return outer.finish();
}

std::string hex_text(const Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first, so 0x0a becomes "0a" and a digest always gives 64 digits.
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length with no early exit, so the number of steps
    // does not tell where two texts of equal length first differ. Unequal lengths return at once.
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

}  // namespace hexmarch::protocol
