// Byte-for-byte table lookups over a run of bytes: the plain loop, or on processors with
// 64-byte byte permutes a vector loop that looks up 64 bytes at a time in the table held in
// registers. Both give the same bytes.
#pragma once

#include <cstdint>

namespace vexel::kernels {

// target[i] = table[source[i]] for i in 0 ... count - 1; source may be target.
void lookupBytes(const uint8_t* source, uint8_t* target, int64_t count, const uint8_t* table);

// Tests run the plain loop on processors that have the vector one too.
void useVectorLookup(bool enabled);

}  // namespace vexel::kernels
