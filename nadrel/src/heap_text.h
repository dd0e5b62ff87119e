// Texts and buffers handed to callers: allocated with malloc, released by them with free().
#pragma once

#include <span>
#include <string_view>

namespace nadrel {

// A NUL-terminated malloc'd copy, or NULL when memory is short.
char* heapText(std::string_view text);

// A malloc'd copy of the bytes (never NULL for an empty span unless memory is short).
void* heapBytes(std::span<const unsigned char> bytes);

}  // namespace nadrel
