/*
 * Computes digests with OpenSSL and builds the file checks on them. Byte strings and files both
 * run through DigestContext, files in blocks so that their size does not matter for memory. The
 * comparison functions pick the algorithm from the length of the expected digest and turn the
 * outcome into a DigestCheckResult, deleting the file on a mismatch in one variant. Unpacking
 * first lists the archive, then clears and registers the target names, and extracts last.
 */
#include "Digests.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <system_error>

#include "ConfinedPaths.h"
#include "LogUtil.h"
#include "TextRoutines.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogCategory = "Msg";
constexpr int kCannotOpenFileEntry = 23;

void LogEntry(std::string_view routine) { shell::WriteLog(kLogCategory, shell::kLogEntry, routine); }
void LogDetail(const std::string& text) { shell::WriteLog(kLogCategory, shell::kLogDetail, text); }

// Good for one digest: set up on construction, fed by Update any number of times, closed by
// FinalHex. A failing OpenSSL call throws, and the unique_ptr still frees the context.
struct DigestContext {
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    explicit DigestContext(const EVP_MD* md) : ctx(EVP_MD_CTX_new()) {
        if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
            throw std::runtime_error("digest set-up failed");
    }
    void Update(const void* data, size_t size) {
        if (EVP_DigestUpdate(ctx.get(), data, size) != 1)
            throw std::runtime_error("digest update failed");
    }
    std::string FinalHex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
            throw std::runtime_error("digest failed");
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string hex;
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // High half first, so byte 0xAF becomes "AF".
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 0x0F];
        }
        return hex;
    }
    std::unique_ptr<EVP_MD_CTX, Free> ctx;
};

std::string BytesHex(const EVP_MD* md, std::string_view bytes) {
    DigestContext digest(md);
    digest.Update(bytes.data(), bytes.size());
    return digest.FinalHex();
}

// The digest of a file, or nullopt when it cannot be opened or read.
std::optional<std::string> FileHex(const EVP_MD* md, const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    // A directory can be opened read-only but not read as a file, so it is turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    DigestContext digest(md);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came; the same block is asked for
            // again.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        digest.Update(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return digest.FinalHex();
}

// The empty text returned after the box can never equal a digest of 40 or 64 characters, so
// CompareFileDigest reports such a file as not matching.
std::string FileHexOrBox(shell::MainView& view, const EVP_MD* md, const fs::path& file,
                         std::string_view separator) {
    if (auto hex = FileHex(md, file)) return *hex;
    std::string text = view.Text(shell::MessageTable::Errors, kCannotOpenFileEntry);
    text += separator;
    text += file.string();
    view.MessageBox(shell::BoxIcon::Error, text);
    return {};
}

// With the error_code overload a failed lookup gives false instead of throwing, so it counts as a
// missing file.
bool Exists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// Removes a file of any permission; a failure is not reported.
void DeleteFile(const fs::path& file) {
    std::error_code ec;
    // symlink_status looks at a link itself, and fs::remove likewise removes the link and not its
    // target. Directories are left alone.
    const auto status = fs::symlink_status(file, ec);
    if (ec || fs::is_directory(status)) return;
    // Limited to regular files because fs::permissions follows a link and would change its target.
    if (fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(file, ec);
}

// Cuts reference and digest at the first occurrence of marker in the lower-cased texts.
bool SplitAt(std::string& reference, std::string& digest, std::string_view marker, size_t digits) {
    // The position found in the lower-cased copy is applied to the original, so LowerAscii must
    // keep every character in its place.
    const size_t at = shell::LowerAscii(digest).find(marker);
    if (at == std::string::npos) return false;
    digest.erase(0, at + marker.size());
    // Drops whatever follows the digest, such as further parameters. A shorter digest stays short
    // and later fails the length test in CompareFileDigest.
    if (digest.size() > digits) digest.resize(digits);
    const size_t cut = shell::LowerAscii(reference).find(marker);
    if (cut != std::string::npos) reference.resize(cut);
    return true;
}

}  // namespace

std::string BytesSHA1Hex(std::string_view bytes) { return BytesHex(EVP_sha1(), bytes); }
std::string BytesSHA256Hex(std::string_view bytes) { return BytesHex(EVP_sha256(), bytes); }

std::string FileSHA1Hex(shell::MainView& view, const fs::path& file) {
    return FileHexOrBox(view, EVP_sha1(), file, " ");
}

std::string FileSHA256Hex(shell::MainView& view, const fs::path& file) {
    return FileHexOrBox(view, EVP_sha256(), file, "");
}

// Hashes two bytes per code unit, low byte first: "A" is hashed as 41 00, so the result differs
// from BytesSHA1Hex of the same text.
std::string StringSHA1Hex(std::string_view text) {
    // UTF-8 to UTF-16 little-endian; an invalid byte counts as U+FFFD.
    std::string units;
    units.reserve(text.size() * 2);
    auto put = [&](unsigned unit) {
        units += static_cast<char>(unit & 0xFF);
        units += static_cast<char>(unit >> 8);
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        unsigned code = 0xFFFD;
        size_t length = 1;
        if (byte < 0x80) {
            code = byte;
        } else {
            const size_t need = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
            if (need && i + need <= text.size()) {
                // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3
                // or 4 bytes. E2 82 AC starts with 2 and ends as 0x20AC.
                unsigned value = byte & (0x7F >> need);
                bool valid = true;
                for (size_t k = 1; k < need; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) valid = false;
                    value = (value << 6) | (next & 0x3F);
                }
                // Refuses overlong forms, for example E0 80 80, whose value 0 is below 0x800. The
                // surrogate range is refused below as well.
                const unsigned minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (valid && value >= minimum && value <= 0x10FFFF &&
                    !(value >= 0xD800 && value <= 0xDFFF)) {
                    code = value;
                    length = need;
                }
            }
        }
        if (code >= 0x10000) {
            // Splits a code point above U+FFFF into a surrogate pair: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    return BytesSHA1Hex(units);
}

// The length is tested before the file is touched, so a digest of another length fails without
// opening it or showing a box.
bool CompareFileDigest(shell::MainView& view, const fs::path& file, std::string_view digest) {
    if (digest.size() == kSHA1HexLength) return FileSHA1Hex(view, file) == digest;
    if (digest.size() == kSHA256HexLength) return FileSHA256Hex(view, file) == digest;
    return false;
}

DigestCheckResult CompareSHAExist(shell::MainView& view, const fs::path& file,
                                  std::string_view digest) {
    if (!Exists(file)) {
        LogEntry("CompareSHAExist");
        LogDetail("Non Trovato File :" + file.string());
        return kDigestFileMissing;
    }
    return CompareFileDigest(view, file, digest) ? kDigestMatches : kDigestMismatch;
}

DigestCheckResult CompareSHAExistFileAndDelete(shell::MainView& view, const fs::path& workFolder,
                                               const fs::path& file, std::string_view digest) {
    // Both tests come before the comparison, so the deletion below can only reach a file that
    // resolved inside workFolder.
    if (!Exists(file) || !IsInsideWorkFolder(workFolder, file)) {
        LogEntry("CompareSHAExistFileAndDelete");
        LogDetail("Non Trovato File :" + file.string());
        return kDigestFileMissing;
    }
    if (CompareFileDigest(view, file, digest)) return kDigestMatches;
    DeleteFile(file);
    LogEntry("CompareSHAExistFileAndDelete");
    LogDetail("SHA errato cancellato file :" + file.string());
    return kDigestMismatch;
}

// The flags are only ever set, so the caller must clear them beforehand. "?sha1=" is tried first
// and wins when a reference holds both markers.
void SplitDigestFromURL(std::string& reference, std::string& digest, bool& isSHA1,
                        bool& isSHA256) {
    digest = reference;
    if (SplitAt(reference, digest, "?sha1=", kSHA1HexLength)) {
        isSHA1 = true;
    } else if (SplitAt(reference, digest, "?sha256=", kSHA256HexLength)) {
        isSHA256 = true;
    }
}

void DeZipAll(const fs::path& zipFile, const fs::path& dest, std::vector<std::string>& filesToDelete) {
    LogEntry("DeZipAll");
    LogDetail("FileNamePath = " + zipFile.string());
    filesToDelete.clear();
    try {
        const std::vector<platform::zip::ZipEntry> entries = platform::zip::ListEntries(zipFile);
        // Checked before the loop, so an archive over the caps causes no existing file to be
        // deleted.
        if (!platform::zip::WithinLimits(entries, {})) throw platform::zip::ZipError("over the caps");
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& entry = entries[i];
            if (entry.isFolder || entry.isSymlink) continue;
            const auto target = platform::zip::ConfinedEntryPath(dest, entry.name);
            // The second test resolves symbolic links already on disk, which could lead a
            // harmless-looking name out of dest.
            if (!target || !IsInsideWorkFolder(dest, *target)) continue;
            // Removing the old file first also means that a link under this name is not written
            // through.
            DeleteFile(*target);
            filesToDelete.push_back(target->string());
            // For dest/a/b.xml the parent relative to dest is "a"; for dest/b.xml it is "." and no
            // folder is registered.
            const bool inFolder = target->parent_path().lexically_relative(dest) != ".";
            if (i + 1 == entries.size() && inFolder)
                filesToDelete.push_back(target->parent_path().string() + "/");
        }
        platform::zip::ExtractAll(zipFile, dest);
    } catch (const std::exception&) {
        // Names registered before the failure stay in filesToDelete, so files already unpacked can
        // still be cleaned up.
        std::error_code ec;
        fs::remove(zipFile, ec);
    }
}

}  // namespace vexel::payload
