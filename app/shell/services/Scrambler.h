// A reversible scrambler that hides a stored value from casual reading; no protection. Only
// the reading of proxy passwords stored by earlier versions uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexel::shell {

// The starting key of the proxy password in the settings file.
inline constexpr std::uint16_t kSettingsScrambleKey = 0x5A3C;

// Both throw std::length_error for more than 255 bytes.
std::string ScrambleString(std::string_view plain, std::uint16_t key);
std::string UnscrambleString(std::string_view scrambled, std::uint16_t key);

}  // namespace vexel::shell
