// Zip archives from outside: listing, the entry-name confinement, and unpacking into a fresh
// folder. Nothing may land outside that folder, no link may be made, and an archive over the
// caps must leave the folder empty.
#include <filesystem>
#include <system_error>

#include "fuzz_support.h"
#include "vexel/zip/ZipArchive.h"

namespace fs = std::filesystem;
using namespace vexel::platform::zip;

namespace {

// Small caps, so that an archive over them is cheap to find.
constexpr ExtractLimits kLimits{64, 4u << 20};

bool inside(const fs::path& folder, const fs::path& p) {
    const fs::path relative = p.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = vexel::fuzz::WriteWorkFile("archive.zip", {data, size});
    const fs::path target = vexel::fuzz::WorkFolder() / "unpacked";
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directory(target);

    std::vector<ZipEntry> entries;
    try {
        entries = ListEntries(archive);
    } catch (const ZipError&) {
        return 0;
    }
    for (const ZipEntry& e : entries) {
        if (const auto p = ConfinedEntryPath(target, e.name))
            FUZZ_CHECK(inside(target, *p), "an entry name confined outside the folder: " + e.name);
    }
    const bool withinLimits = WithinLimits(entries, kLimits);
    try {
        const ExtractReport report = ExtractAll(archive, target, kLimits);
        FUZZ_CHECK(withinLimits, "an archive over the caps was unpacked");
        for (const fs::path& p : report.written)
            FUZZ_CHECK(inside(target, p), "a file written outside the folder: " + p.string());
    } catch (const ZipError&) {
        if (!withinLimits) FUZZ_CHECK(fs::is_empty(target), "an archive over the caps wrote files");
    }
    const fs::path canonicalTarget = fs::canonical(target);
    for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator();
         ++it) {
        FUZZ_CHECK(!it->is_symlink(), "a link was made: " + it->path().string());
        FUZZ_CHECK(inside(canonicalTarget, fs::canonical(it->path())),
                   "a file lies outside the folder: " + it->path().string());
    }
    fs::remove_all(target, ec);
    return 0;
}
