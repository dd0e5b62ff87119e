// The public archive routines, over the engine in use (zip_engine.h).
#include "vexel/zip/ZipArchive.h"
#include "zip_engine.h"

namespace vexel::platform::zip {

namespace fs = std::filesystem;

// Engine() is evaluated before the archive is looked at. With the zip module in use, the first
// call to any of these routines loads it, and a failed load surfaces as ZipError.
std::vector<ZipEntry> ListEntries(const fs::path& archive) { return detail::Engine().list(archive); }

ExtractReport ExtractAll(const fs::path& archive, const fs::path& target,
                         const ExtractLimits& limits) {
    return detail::Engine().extractAll(archive, target, limits);
}

ExtractReport ExtractEntry(const fs::path& archive, const fs::path& target,
                           std::string_view entryName, const ExtractLimits& limits) {
    return detail::Engine().extractEntry(archive, target, entryName, limits);
}

// The comment's length is checked in the engine, so an overlong one is refused only after Engine()
// has succeeded.
void CreateArchive(const fs::path& archive, const std::vector<ArchiveMember>& members,
                   std::string_view comment) {
    detail::Engine().create(archive, members, comment);
}

std::string ArchiveComment(const fs::path& archive) { return detail::Engine().comment(archive); }

}  // namespace vexel::platform::zip
