/*
 * Copies texts and byte spans into malloc'd blocks, asking for at least one byte each time so that
 * an empty input still yields a block to free.
 */
#include "heap_text.h"

#include <cstdlib>
#include <cstring>

namespace nadrel {

char* heapText(std::string_view text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

void* heapBytes(std::span<const unsigned char> bytes) {
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (copy != nullptr && !bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

}  // namespace nadrel
