#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stampgen {

// Modules that carry a coded stream of `bytes` bytes, in whole groups: four 2-bit modules
// per byte (code types 0, 2), eight 3-bit modules per three bytes (1, 5), three modules per
// byte with a parity bit (6), eight 5-bit modules per five bytes (7).
int modulesForStream(int bytes, int codeType);

// The module values of the coded stream in body order; a group's first module takes the
// lowest bits. Code type 7 values are a 3-bit shape shifted left by 2 and a 2-bit colour.
std::vector<uint8_t> packIntoModules(std::span<const uint8_t> stream, int codeType);

// Parity of a byte: 1 when it has an odd number of one bits.
int byteParity(uint8_t b);

}  // namespace stampgen
