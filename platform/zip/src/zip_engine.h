// The libzip side of this layer: the public routines call it through a table, the one linked
// into the program or the one of the zip module.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vexel/zip/ZipArchive.h"

namespace vexel::platform::zip::detail {

struct ZipEngine {
    std::vector<ZipEntry> (*list)(const std::filesystem::path& archive);
    ExtractReport (*extractAll)(const std::filesystem::path& archive,
                                const std::filesystem::path& target, const ExtractLimits& limits);
    ExtractReport (*extractEntry)(const std::filesystem::path& archive,
                                  const std::filesystem::path& target, std::string_view entryName,
                                  const ExtractLimits& limits);
    void (*create)(const std::filesystem::path& archive, const std::vector<ArchiveMember>& members,
                   std::string_view comment);
    std::string (*comment)(const std::filesystem::path& archive);
};

// The engine over the library linked with it.
const ZipEngine& LinkedEngine();

// The engine the public routines use: the linked one (linked_engine.cpp), or the zip module's
// (module/zip_front.cpp), loaded with the first call; throws ZipError when that cannot be loaded.
const ZipEngine& Engine();

using ZipModuleEntry = const ZipEngine* (*)();
inline constexpr const char* kZipModuleFile = "libvexel_zip.so";
inline constexpr const char* kZipModuleEntry = "VexelZipModule";

}  // namespace vexel::platform::zip::detail
