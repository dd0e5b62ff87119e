/*
 * Decides whether a path stays under the work folder by resolving both to real paths and comparing
 * them component by component, with ResolveReference refusing unwanted spellings first.
 */
#include "ConfinedPaths.h"

#include <system_error>

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

// Whole components are compared, so "/w/ab" does not count as lying under "/w/a".
bool StartsWith(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of root
        if (p == path.end() || *r != *p) return false;
    }
    // A further non-empty component must remain, which is why root itself fails.
    return p != path.end() && !p->empty();
}

}  // namespace

bool IsInsideWorkFolder(const fs::path& workFolder, const fs::path& path) {
    if (workFolder.empty() || path.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(workFolder, ec);
    if (ec) return false;
    // weakly_canonical also accepts a path whose last parts do not exist yet.
    const fs::path resolved = fs::weakly_canonical(path.is_absolute() ? path : root / path, ec);
    if (ec) return false;
    return StartsWith(resolved, root);
}

std::optional<fs::path> ResolveReference(const fs::path& workFolder, const fs::path& folder,
                                         std::string_view reference) {
    if (reference.empty()) return std::nullopt;
    if (reference.find('\\') != std::string_view::npos) return std::nullopt;
    if (reference.find('\0') != std::string_view::npos) return std::nullopt;
    if (reference.find("://") != std::string_view::npos) return std::nullopt;
    if (reference.size() >= 2 && reference[1] == ':') return std::nullopt;
    const fs::path candidate = folder / fs::path(std::string(reference));
    if (!IsInsideWorkFolder(workFolder, candidate)) return std::nullopt;
    // Returned as joined, not in its resolved form.
    return candidate;
}

}  // namespace vexel::payload
