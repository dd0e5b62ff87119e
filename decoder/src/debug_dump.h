// Debug dumps of intermediate images, written only while a step's debug flag is on.
//
// Names come with printf-style placeholders already filled in (formatDumpName). A name that
// begins with "c:\" loses that prefix and lands in the current directory like the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexel {

std::string formatDumpName(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where a dump of that name is written.
std::string debugDumpPath(std::string_view name);

// Write length grey pixels, or length RGB pixels (3 * length bytes), when debug is non-zero.
// A dump that cannot be written is skipped silently.
void dumpGray(int debug, std::string_view name, const uint8_t* data, int length);
void dumpRgb(int debug, std::string_view name, const uint8_t* data, int length);

}  // namespace vexel
