// SHA-256 of a byte buffer as lower-case hexadecimal.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vexel::corpus {

std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace vexel::corpus
