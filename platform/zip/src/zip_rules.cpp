// What the archives of the program may hold and where their entries may go: checks without the
// library, shared by the program and the zip module.
#include <cstdint>

#include "vexel/zip/ZipArchive.h"

namespace vexel::platform::zip {

namespace fs = std::filesystem;

bool WithinLimits(const std::vector<ZipEntry>& entries, const ExtractLimits& limits) {
    if (entries.size() > limits.maxEntries) return false;
    std::uint64_t declared = 0;
    for (const auto& e : entries) {
        if (e.size > limits.maxTotalBytes - declared) return false;
        declared += e.size;
    }
    return true;
}

std::optional<fs::path> ConfinedEntryPath(const fs::path& target, std::string_view entryName) {
    if (entryName.empty() || entryName.front() == '/') return std::nullopt;
    if (entryName.find('\\') != std::string_view::npos) return std::nullopt;
    if (entryName.find('\0') != std::string_view::npos) return std::nullopt;
    if (entryName.size() >= 2 && entryName[1] == ':') return std::nullopt;
    const fs::path relative = fs::path(std::string(entryName)).lexically_normal();
    if (relative.empty() || relative == ".") return std::nullopt;
    const auto first = *relative.begin();
    if (first == ".." || relative.is_absolute()) return std::nullopt;
    return target / relative;
}

}  // namespace vexel::platform::zip
