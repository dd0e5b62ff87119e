/*
 * Reads, unpacks and writes zip archives with libzip and gathers these operations in one table of
 * function pointers. An extraction reads the whole entry list and checks it against the caps
 * before it touches the disk. It then takes the entries in order: the name is confined, the
 * folders are made, and the content goes to a temporary file that is renamed over the final name.
 * An entry's position in the list is also its libzip index.
 */
#include "vexel/zip/ZipArchive.h"
#include "zip_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace vexel::platform::zip {

namespace fs = std::filesystem;

namespace {

// zip_discard frees the archive without writing changes, so an error halfway through
// CreateWithLibrary drops the new archive instead of storing a partial one.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

ArchiveHandle OpenForReading(const fs::path& archive) {
    int error = 0;
    zip_t* handle = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!handle) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        std::string text = archive.string() + ": " + zip_error_strerror(&details);
        zip_error_fini(&details);
        throw ZipError(text);
    }
    return ArchiveHandle(handle);
}

std::string LastError(zip_t* archive) { return zip_strerror(archive); }

// An entry that cannot be described ends the reading instead of being left out, since a gap would
// shift the later positions away from their libzip indexes.
std::vector<ZipEntry> ReadEntries(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) throw ZipError(LastError(archive));
    std::vector<ZipEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            throw ZipError(LastError(archive));
        ZipEntry entry;
        // Without its valid bit a name becomes empty, which ConfinedEntryPath rejects, and a size
        // becomes 0, so WriteEntry fails on the first byte.
        entry.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 shifted gives
        // 0120777 in octal, and the type bits 0120000 mean a link.
        if (zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system,
                                             &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            entry.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A name for the entry's content while it is written, in the folder of its final name.
fs::path TemporaryName(const fs::path& final) {
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part-%016llx",
                  static_cast<unsigned long long>(random()));
    return final.parent_path() / ("." + final.filename().string() + suffix);
}

// True when path, with every link resolved, still lies inside root (itself resolved).
bool ResolvesInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto r = root.begin(), p = resolved.begin();
    // Whole path parts are compared, so a root of /w does not accept /work as a text prefix test
    // would.
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of root
        if (p == resolved.end() || *r != *p) return false;
    }
    return true;
}

// Makes the folders from root down to folder; false when one of them is a link or not a folder.
bool MakeFolders(const fs::path& root, const fs::path& folder) {
    fs::path current = root;
    for (const auto& part : folder.lexically_relative(root)) {
        if (part == ".") continue;
        current /= part;
        struct stat st;
        // lstat reports a link as a link, so even one to a folder inside root is refused, and this
        // happens before anything is made below it.
        if (::lstat(current.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST means that something took the name after the lstat; ResolvesInside, which the
        // caller asks next, still checks where the folder leads.
        if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST)
            throw ZipError(current.string() + ": " + std::strerror(errno));
    }
    return true;
}

// budget is what remains of the total cap across entries and shrinks only for a complete one. The
// final name is untouched until the rename, and a failed read, write or rename unlinks the
// temporary file.
void WriteEntry(zip_t* archive, zip_uint64_t index, const ZipEntry& entry, const fs::path& final,
                std::uint64_t& budget) {
    EntryHandle in(zip_fopen_index(archive, index, 0));
    if (!in) throw ZipError(entry.name + ": " + LastError(archive));
    const fs::path temporary = TemporaryName(final);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw ZipError(temporary.string() + ": " + std::strerror(errno));
    auto fail = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw ZipError(entry.name + ": " + why);
    };
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        // libzip compares the checksum at the end of the entry, so a wrong one shows up as a
        // negative count here.
        const zip_int64_t got = zip_fread(in.get(), buffer, sizeof buffer);
        if (got < 0) fail(zip_file_strerror(in.get()));
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // Checked before the write: an entry that declares 10 bytes never puts an 11th on disk,
        // whatever it inflates to.
        if (total > entry.size || total > budget) fail("more data than the archive declares");
        for (const char* p = buffer; p < buffer + got;) {
            const ssize_t written = ::write(fd, p, static_cast<size_t>(buffer + got - p));
            if (written < 0) {
                if (errno == EINTR) continue;
                fail(std::strerror(errno));
            }
            p += written;
        }
    }
    if (total != entry.size) fail("less data than the archive declares");
    budget -= total;
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        throw ZipError(temporary.string() + ": " + std::strerror(errno));
    }
    struct stat st;
    if (::lstat(final.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::unlink(temporary.c_str());
        throw ZipError(final.string() + ": a folder of that name exists");
    }
    if (::rename(temporary.c_str(), final.c_str()) != 0) {
        // Kept because unlink may change errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        throw ZipError(final.string() + ": " + std::strerror(error));
    }
}

}  // namespace

namespace {

std::vector<ZipEntry> ListWithLibrary(const fs::path& archive) {
    ArchiveHandle handle = OpenForReading(archive);
    return ReadEntries(handle.get());
}

namespace {

// Unpacks the confined entries that selected accepts (every entry when it is empty).
ExtractReport ExtractSelected(const fs::path& archive, const fs::path& target,
                              const ExtractLimits& limits,
                              const std::function<bool(const ZipEntry&)>& selected) {
    ArchiveHandle handle = OpenForReading(archive);
    const std::vector<ZipEntry> entries = ReadEntries(handle.get());
    if (!WithinLimits(entries, limits))
        throw ZipError(archive.string() + ": too many entries or too much data");

    std::error_code ec;
    // Links in target itself are followed once here; the later comparisons and the reported paths
    // use this resolved root.
    const fs::path root = fs::canonical(target, ec);
    if (ec || !fs::is_directory(root)) throw ZipError(target.string() + ": no such folder");

    ExtractReport report;
    std::uint64_t budget = limits.maxTotalBytes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        if (selected && !selected(entry)) continue;
        const auto destination = ConfinedEntryPath(root, entry.name);
        if (!destination || entry.isSymlink) {
            report.skipped.push_back(entry.name);
            continue;
        }
        const fs::path folder = entry.isFolder ? *destination : destination->parent_path();
        // The folders are made first so that ResolvesInside finds them on disk and follows them to
        // the end. Folders made before a refusal stay.
        if (!MakeFolders(root, folder) || !ResolvesInside(root, folder)) {
            report.skipped.push_back(entry.name);
            continue;
        }
        if (entry.isFolder) {
            report.written.push_back(*destination);
            continue;
        }
        // The rename replaces a link of that name itself; nothing is written through it.
        WriteEntry(handle.get(), i, entry, *destination, budget);
        report.written.push_back(*destination);
    }
    return report;
}

}  // namespace

ExtractReport ExtractAllWithLibrary(const fs::path& archive, const fs::path& target,
                                    const ExtractLimits& limits) {
    return ExtractSelected(archive, target, limits, {});
}

ExtractReport ExtractEntryWithLibrary(const fs::path& archive, const fs::path& target,
                                      std::string_view entryName, const ExtractLimits& limits) {
    // The names must match exactly: "x" does not select the folder "x/", and "x/" does not bring
    // the files below it.
    return ExtractSelected(archive, target, limits,
                           [entryName](const ZipEntry& entry) { return entry.name == entryName; });
}

void CreateWithLibrary(const fs::path& archive, const std::vector<ArchiveMember>& members,
                       std::string_view comment) {
    // Checked before anything is opened, and needed for the 16-bit cast below, where 65,536 would
    // become 0.
    if (comment.size() > kMaxArchiveComment)
        throw std::invalid_argument("archive comment longer than 65535 bytes");
    int error = 0;
    zip_t* raw = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!raw) throw ZipError(archive.string() + ": cannot be created");
    ArchiveHandle handle(raw);
    for (const auto& member : members) {
        // libzip reads the content only in zip_close, so the file must stay in place until then.
        zip_source_t* source = zip_source_file(raw, member.source.c_str(), 0, -1);
        if (!source) throw ZipError(member.source.string() + ": " + LastError(raw));
        // A successful add takes over the source; after a failed one it is still ours to free.
        // With ZIP_FL_OVERWRITE the last member of a name wins.
        const zip_int64_t index =
            zip_file_add(raw, member.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            throw ZipError(member.name + ": " + LastError(raw));
        }
        zip_set_file_compression(raw, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (!comment.empty() &&
        zip_set_archive_comment(raw, comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0)
        throw ZipError(archive.string() + ": " + LastError(raw));
    // The archive is written here. Success frees raw, so the handle must let go of it; after a
    // failure raw still exists, to give its error and then be discarded.
    if (zip_close(raw) != 0) throw ZipError(archive.string() + ": " + LastError(raw));
    handle.release();
}

std::string CommentWithLibrary(const fs::path& archive) {
    ArchiveHandle handle = OpenForReading(archive);
    int length = 0;
    const char* text = zip_get_archive_comment(handle.get(), &length, ZIP_FL_ENC_RAW);
    // The length counts bytes, so a zero byte inside the comment does not end it.
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

const detail::ZipEngine kLinkedEngine{ListWithLibrary, ExtractAllWithLibrary, ExtractEntryWithLibrary,
                                      CreateWithLibrary, CommentWithLibrary};

}  // namespace

const detail::ZipEngine& detail::LinkedEngine() { return kLinkedEngine; }

}  // namespace vexel::platform::zip
