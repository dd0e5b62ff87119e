/*
 * Declares SHA-256 hashing and lower-case hex text for byte ranges.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace stampgen {

std::string sha256Hex(std::span<const uint8_t> data);
std::string hexOf(std::span<const uint8_t> data);

}  // namespace stampgen
