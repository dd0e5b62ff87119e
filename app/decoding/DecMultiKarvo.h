// Assembly of a document printed as several stamps: each part carries a part header with its
// index, the part count and the document identifier; parts may arrive in any order and stay in
// memory from one decode to the next until the last missing one is in.
#pragma once

#include <cstdint>
#include <span>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

inline constexpr int kKarvoPartHeaderBytes = 63;

inline constexpr int kKarviComplete = 0;
inline constexpr int kKarviMissing = -1;
inline constexpr int kKarviRefused = -5;

// Reads the part header at the start of a part's payload (multi-byte values big-endian).
KarvoPartHeaderRecord ReadKarvoPartHeader(std::span<const uint8_t, kKarvoPartHeaderBytes> bytes);

// 0 the document is complete and Stream holds it; -1 parts are still missing; -5 the part was
// refused and the assembly reset. The codes are passed through untouched.
int AssembleMultiKarvo(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream);

// Stores one part: 0, or -5 when refused (the assembly is then reset).
int AddKarvoPart(MemoryStream& Stream);

// Clears the whole assembly state.
void ResetMultiKarvo();

}  // namespace vexel::decoding
