#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stampgen {

inline constexpr int kPartHeaderBytes = 63;
inline constexpr int kPartNameBytes = 51;

// The header in front of each part of a document spread over several stamps.
struct PartHeader {
    int index = 0;
    int count = 1;
    uint32_t documentLength = 0;  // the 32-bit value field: we store the document's length
    bool compressed = false;
    uint32_t documentId = 0;
    std::string name;
};

std::vector<uint8_t> encodePartHeader(const PartHeader& p);

// Splits a document into `count` parts of equal data length (the last one shorter or
// equal), each with its part header in front.
std::vector<std::vector<uint8_t>> splitDocument(std::span<const uint8_t> document, int count,
                                                const PartHeader& common);

}  // namespace stampgen
