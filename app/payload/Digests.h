// SHA-1 and SHA-256 digests of files and texts as upper-case hexadecimal, the checks of a file
// against an expected digest, the split of a digest off a "?sha1=" / "?sha256=" reference, and
// the unpacking of a zip archive into the work folder with its files registered for clean-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "MainView.h"

namespace vexel::payload {

// Outcome of checking a file against an expected digest.
enum DigestCheckResult : int {
    kDigestMatches = 0,
    kDigestMismatch = 1,
    kDigestFileMissing = 2,
};

inline constexpr size_t kSHA1HexLength = 40;
inline constexpr size_t kSHA256HexLength = 64;

// The digest of a file's content, two upper-case hexadecimal digits per byte. When the file
// cannot be opened, an error box with ErrorsList 23 and the name, and an empty text.
std::string FileSHA1Hex(shell::MainView& view, const std::filesystem::path& file);
std::string FileSHA256Hex(shell::MainView& view, const std::filesystem::path& file);

// SHA-1 of the text's UTF-16 little-endian code units (the text is given in UTF-8).
std::string StringSHA1Hex(std::string_view text);

// The digest of bytes, upper-case hexadecimal; no dialogs.
std::string BytesSHA1Hex(std::string_view bytes);
std::string BytesSHA256Hex(std::string_view bytes);

// 40 characters: SHA-1, 64: SHA-256, compared exactly (case-sensitive); any other length: false.
bool CompareFileDigest(shell::MainView& view, const std::filesystem::path& file,
                       std::string_view digest);

// kDigestFileMissing (with two log lines) when the file does not exist, else match or mismatch.
DigestCheckResult CompareSHAExist(shell::MainView& view, const std::filesystem::path& file,
                                  std::string_view digest);

// As CompareSHAExist, and a file that does not match is deleted (read-only or not). A file that
// does not resolve inside workFolder counts as missing and is never touched.
DigestCheckResult CompareSHAExistFileAndDelete(shell::MainView& view,
                                               const std::filesystem::path& workFolder,
                                               const std::filesystem::path& file,
                                               std::string_view digest);

// When reference holds "?sha1=" (any letter case): digest := the up to 40 characters after its
// first occurrence, isSHA1 := true, reference cut before the marker; else the same for
// "?sha256=" with 64 characters and isSHA256. Else digest := reference, flags untouched.
void SplitDigestFromURL(std::string& reference, std::string& digest, bool& isSHA1,
                        bool& isSHA256);

// Unpacks zipFile into dest (the work folder). filesToDelete is emptied, then receives, in
// archive order, dest + "/" + name of every entry that stays inside dest (existing files of
// those names are deleted first), and the folder of the last entry (ending in "/") when it has
// one. Entries that would land outside dest are neither deleted, registered nor written. A
// damaged archive, or one over the size and count caps, is deleted; nothing is reported.
void DeZipAll(const std::filesystem::path& zipFile, const std::filesystem::path& dest,
              std::vector<std::string>& filesToDelete);

}  // namespace vexel::payload
