// Headerless raw image files: the bytes of the buffer and nothing else.
#pragma once

#include <cstdint>

namespace vexel {

// Creates or truncates path and writes 3 * length bytes of an RGB buffer. Results as for
// WriteRawGrayImage: 1 path null, 2 data null, 3 the file cannot be opened, 0 done.
int WriteRawRGBImage(const char* path, const uint8_t* data, int length);

// The grey writer behind the export WriteRawGrayImage (length bytes).
int writeRawBytes(const char* path, const uint8_t* data, int64_t byteCount);

}  // namespace vexel
