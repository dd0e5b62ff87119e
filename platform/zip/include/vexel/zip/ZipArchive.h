// Zip archives from outside: list their entries, unpack them into one folder, and make new
// ones. Unpacking never writes outside its target folder: entries whose names are absolute,
// carry a drive letter or a backslash, or climb out with "..", and symbolic-link entries, are
// skipped; files are created without following links, each under a temporary name first and
// renamed when complete. An archive with too many entries or too much unpacked data is refused
// whole before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::platform::zip {

// A damaged or unreadable archive, one over the caps, or a file that cannot be written.
class ZipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::string name;       // as stored, "/" between folders; folders end with "/"
    std::uint64_t size = 0;  // unpacked size as the archive declares it
    bool isFolder = false;
    bool isSymlink = false;
};

struct ExtractLimits {
    std::size_t maxEntries = 10'000;
    std::uint64_t maxTotalBytes = 512ull << 20;
};

// The longest archive comment a zip file can carry.
inline constexpr std::size_t kMaxArchiveComment = 65'535;

// Every entry in archive order. Throws ZipError.
std::vector<ZipEntry> ListEntries(const std::filesystem::path& archive);

// True when the entries are within the count and declared-size caps.
bool WithinLimits(const std::vector<ZipEntry>& entries, const ExtractLimits& limits);

// Where an entry of the given stored name lands inside target (lexically, "." and inner ".."
// resolved); nullopt for a name that is empty, absolute, carries a drive letter or a backslash,
// or leads outside target.
std::optional<std::filesystem::path> ConfinedEntryPath(const std::filesystem::path& target,
                                                       std::string_view entryName);

struct ExtractReport {
    std::vector<std::filesystem::path> written;  // files and folders made, in archive order
    std::vector<std::string> skipped;            // stored names of entries left out
};

// Unpacks every confined entry into target (which must exist), replacing existing files.
// Throws ZipError for a damaged archive or one over the limits (nothing written then), and for
// a damaged entry or a write failure midway (files already complete stay; the failed one is
// removed).
ExtractReport ExtractAll(const std::filesystem::path& archive, const std::filesystem::path& target,
                         const ExtractLimits& limits = {});

// The same for the entries stored under exactly entryName only; the caps apply to the whole
// archive. An archive without such an entry writes nothing.
ExtractReport ExtractEntry(const std::filesystem::path& archive, const std::filesystem::path& target,
                           std::string_view entryName, const ExtractLimits& limits = {});

struct ArchiveMember {
    std::string name;             // stored name, "/" between folders
    std::filesystem::path source;  // the file whose content is stored
};

// Writes a new archive (replacing any file of that name) with the members, deflated, and the
// comment. Throws std::invalid_argument for a comment over kMaxArchiveComment bytes and
// ZipError when a member cannot be read or the archive cannot be written.
void CreateArchive(const std::filesystem::path& archive, const std::vector<ArchiveMember>& members,
                   std::string_view comment = {});

// The archive's comment; empty when it has none. Throws ZipError.
std::string ArchiveComment(const std::filesystem::path& archive);

}  // namespace vexel::platform::zip
