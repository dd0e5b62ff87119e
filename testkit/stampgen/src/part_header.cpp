/*
 * Splits a document into numbered parts and puts a fixed-length header in front of each. Fields
 * shared by all parts come from the caller's header, while index, count and document length are
 * set for every part. Numbers of four bytes are stored highest byte first.
 */
#include "part_header.h"

#include <stdexcept>

namespace stampgen {

namespace {
void putBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
}  // namespace

std::vector<uint8_t> encodePartHeader(const PartHeader& p) {
    if (p.count < 1 || p.count > 255 || p.index < 0 || p.index >= p.count)
        throw std::invalid_argument("part index or count out of range (1 to 255 parts)");
    std::vector<uint8_t> h(kPartHeaderBytes, 0);
    h[0] = kPartHeaderBytes;
    h[1] = static_cast<uint8_t>(p.index);
    h[2] = static_cast<uint8_t>(p.count);
    putBigEndian32(h, 3, p.documentLength);
    h[7] = p.compressed ? 1 : 0;
    putBigEndian32(h, 8, p.documentId);
    // Copies at most 50 of the 51 name bytes, so a longer name is cut and a zero byte always ends
    // the field.
    for (size_t i = 0; i < p.name.size() && i + 1 < kPartNameBytes; ++i) h[12 + i] = p.name[i];
    return h;
}

std::vector<std::vector<uint8_t>> splitDocument(std::span<const uint8_t> document, int count,
                                                const PartHeader& common) {
    // Also refuses an empty document, since at least one byte per part is required.
    if (count < 1 || static_cast<size_t>(count) > document.size())
        throw std::invalid_argument("cannot split the document into that many parts");
    const size_t partSize = (document.size() + count - 1) / count;
    // Rounding up can use up the data early: 10 bytes in 4 parts give 3, 3, 3, 1, but 5 bytes in 4
    // parts give a size of 2, and three parts already cover everything.
    if (partSize * (count - 1) >= document.size())
        throw std::invalid_argument("the last part would be empty; choose fewer parts");
    std::vector<std::vector<uint8_t>> parts;
    for (int i = 0; i < count; ++i) {
        PartHeader h = common;
        h.index = i;
        h.count = count;
        h.documentLength = static_cast<uint32_t>(document.size());
        std::vector<uint8_t> part = encodePartHeader(h);
        const size_t from = partSize * i;
        const size_t to = std::min(document.size(), from + partSize);
        part.insert(part.end(), document.begin() + from, document.begin() + to);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace stampgen
