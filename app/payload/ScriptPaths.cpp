/*
 * Turns the text of a script argument into a path, or into nullopt when it may not be used: the
 * text is first normalised without touching the disk, and only then is the result tested against
 * the work folder.
 */
#include "ScriptPaths.h"

#include <cctype>
#include <string>
#include <system_error>

#include "ConfinedPaths.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

bool HasDriveLetter(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

std::optional<fs::path> Candidate(const fs::path& workFolder, std::string_view text) {
    if (text.find('\0') != std::string_view::npos || HasDriveLetter(text)) return std::nullopt;
    std::string normal(text);
    for (char& c : normal)
        if (c == '\\') c = '/';
    const fs::path given(normal);
    // "sub\..\a.txt" becomes a.txt in the work folder; "..\a.txt" leads out of it and is refused
    // by the callers.
    return (given.is_absolute() ? given : workFolder / given).lexically_normal();
}

bool IsWorkFolder(const fs::path& workFolder, const fs::path& path) {
    std::error_code ec;
    return fs::weakly_canonical(path, ec) == fs::weakly_canonical(workFolder, ec) && !ec;
}

}  // namespace

std::optional<fs::path> ResolveScriptPath(const fs::path& workFolder, std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto candidate = Candidate(workFolder, text);
    if (!candidate || !IsInsideWorkFolder(workFolder, *candidate)) return std::nullopt;
    return candidate;
}

std::optional<fs::path> ResolveScriptFolder(const fs::path& workFolder, std::string_view text) {
    auto candidate = Candidate(workFolder, text);
    if (!candidate) return std::nullopt;
    // Has to come before the inside test, which refuses the work folder itself; "", "." and
    // "sub/.." end here.
    if (IsWorkFolder(workFolder, *candidate)) return workFolder;
    if (!IsInsideWorkFolder(workFolder, *candidate)) return std::nullopt;
    return candidate;
}

}  // namespace vexel::payload
