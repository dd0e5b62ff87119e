// Copying a text into a caller's fixed-size buffer.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace nadrel {

// Writes exactly count bytes: the text's first characters, then NULs. A text of count
// characters or more gets no terminator.
inline void copyNulPadded(char* buffer, std::string_view text, size_t count) {
    const size_t copied = std::min(text.size(), count);
    std::memcpy(buffer, text.data(), copied);
    std::memset(buffer + copied, 0, count - copied);
}

}  // namespace nadrel
