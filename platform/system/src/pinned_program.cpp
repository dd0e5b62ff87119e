/*
 * Starts a program only if its SHA-1 matches a pinned value. The file is opened once, and that
 * same descriptor is checked for being a regular file, hashed and finally executed, so putting
 * another file at the path in between does not change which file runs. StartPinnedProgram drives
 * these steps and reports which one failed; FileSHA1Upper shares the opening and hashing to give
 * the digest alone.
 */
#include "vexel/system/PinnedProgram.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <memory>

#include "detached_start.h"

extern char** environ;

namespace vexel::platform {

namespace {

// Owns one descriptor and closes it at scope end; a negative value means none. Copying is off
// because two owners would close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The SHA-1 of everything readable from fd, read from its start.
std::string DescriptorSHA1Upper(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1) return {};
    std::array<unsigned char, 65536> buffer;
    off_t offset = 0;
    for (;;) {
        // pread takes its own offset, so the descriptor's file position neither matters nor moves.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (got == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1) return {};
        offset += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // High half first: 0xAF adds A, then F. SHA-1's 20 bytes give 40 digits.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

bool SameDigest(std::string_view computed, std::string_view pin) {
    // An empty digest is how a failed hash arrives here, and it must not match even an empty pin.
    if (computed.size() != pin.size() || computed.empty()) return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length instead of stopping at the first. The pin may
    // use either case; the computed digest must be upper case.
    for (size_t i = 0; i < pin.size(); ++i)
        difference |= static_cast<unsigned char>(
            computed[i] ^ std::toupper(static_cast<unsigned char>(pin[i])));
    return difference == 0;
}

int OpenRegularFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer is about the file that is later
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the open file itself, detached; true when exec succeeded.
bool StartDescriptor(int fd, const std::filesystem::path& program,
                     const std::vector<std::string>& arguments) {
    // Built before the fork, since the child may not allocate. Pointers are taken only after texts
    // has its final size, because growth could move the strings.
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // Passing fd exempts it from the closing of descriptors in the grandchild, where fexecve still
    // needs it.
    return detail::StartDetached(fd, [&] {
        ::fexecve(fd, argv.data(), environ);
        return errno;
    });
}

}  // namespace

std::string FileSHA1Upper(const std::filesystem::path& file) {
    const FileDescriptor fd(OpenRegularFile(file));
    if (fd.get() < 0) return {};
    return DescriptorSHA1Upper(fd.get());
}

PinnedStart StartPinnedProgram(const std::filesystem::path& program, std::string_view sha1Pin,
                               const std::vector<std::string>& arguments) {
    const FileDescriptor fd(OpenRegularFile(program));
    if (fd.get() < 0) return PinnedStart::Missing;
    // A read or hash error also ends here as Mismatch.
    if (!SameDigest(DescriptorSHA1Upper(fd.get()), sha1Pin)) return PinnedStart::Mismatch;
    return StartDescriptor(fd.get(), program, arguments) ? PinnedStart::Started
                                                         : PinnedStart::StartFailed;
}

}  // namespace vexel::platform
