/*
 * Scrambles and unscrambles a short byte string by XOR with a 16-bit running key, whose next value
 * depends on the scrambled byte, so both directions pass through the same keys.
 */
#include "Scrambler.h"

#include <stdexcept>

namespace vexel::shell {

namespace {

constexpr std::uint16_t kMultiplier = 40503;
constexpr std::uint16_t kAddend = 11807;
constexpr size_t kMaxBytes = 255;

// The sum is at most 65535 + 255, so the product fits in 32 bits before the cut to 16. Key 0x5A3C
// with scrambled byte 0x1B gives 0x48D0.
std::uint16_t NextKey(std::uint16_t key, unsigned char scrambledByte) {
    const std::uint32_t sum = std::uint32_t{key} + scrambledByte;
    return static_cast<std::uint16_t>((sum * kMultiplier + kAddend) & 0xFFFFu);
}

void CheckLength(std::string_view text) {
    if (text.size() > kMaxBytes) throw std::length_error("scrambled text longer than 255 bytes");
}

}  // namespace

std::string ScrambleString(std::string_view plain, std::uint16_t key) {
    CheckLength(plain);
    std::string out(plain.size(), '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        const auto c =
            static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        out[i] = static_cast<char>(c);
        key = NextKey(key, c);
    }
    return out;
}

std::string UnscrambleString(std::string_view scrambled, std::uint16_t key) {
    CheckLength(scrambled);
    std::string out(scrambled.size(), '\0');
    for (size_t i = 0; i < scrambled.size(); ++i) {
        const auto c = static_cast<unsigned char>(scrambled[i]);
        out[i] = static_cast<char>(c ^ (key >> 8));
        // Advances on the scrambled input byte, as scrambling does; with the plain byte the keys
        // would part after the first step.
        key = NextKey(key, c);
    }
    return out;
}

}  // namespace vexel::shell
