/*
 * Builds file names for debug images and passes the pixels to the raw image writers when debugging
 * is on.
 */
#include "debug_dump.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "raw_image.h"
#include "vexeldec.h"

namespace vexel {

namespace {

constexpr std::string_view kDriveRootPrefix = "c:\\";

}  // namespace

// The first vsnprintf only measures, and uses up its argument list, hence the copy. An empty
// result or a formatting error gives an empty name.
std::string formatDumpName(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string name;
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        name.assign(text.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return name;
}

std::string debugDumpPath(std::string_view name) {
    // Removed once and only at the start: "c:\doubled_3.raw" becomes "doubled_3.raw".
    if (name.starts_with(kDriveRootPrefix)) name.remove_prefix(kDriveRootPrefix.size());
    return std::string(name);
}

void dumpGray(int debug, std::string_view name, const uint8_t* data, int length) {
    if (debug == 0) return;
    WriteRawGrayImage(debugDumpPath(name).c_str(), data, length);
}

void dumpRgb(int debug, std::string_view name, const uint8_t* data, int length) {
    if (debug == 0) return;
    WriteRawRGBImage(debugDumpPath(name).c_str(), data, length);
}

}  // namespace vexel
