/*
 * Seals settings with AES-256-GCM under a key kept in its own file, and opens them again.
 * ProtectText makes the key on first use; UnprotectText only reads it. The stored form is
 * kProtectedPrefix followed by Base64 of nonce, ciphertext and tag, in that order, and both
 * methods must agree on this layout. Sealing throws on failure, while opening returns nullopt for
 * a changed text, a different key or a missing key file.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "vexel/system/ProtectedText.h"
#include "vexel/system/UserFolders.h"

namespace vexel::platform {
namespace fs = std::filesystem;

namespace {

// 32 bytes is the AES-256 key size, 12 the nonce length OpenSSL takes for GCM unless told
// otherwise, 16 the full GCM tag. Stored texts depend on all three.
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Not stored, but covered by the tag: changing this text makes existing sealed settings fail to
// open.
constexpr std::string_view kAssociatedData = "DecoderVexel protected setting";

using Key = std::array<unsigned char, kKeyBytes>;

// Lets unique_ptr free the context on early returns and exceptions too.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Closes the descriptor at scope end unless it is negative; not copyable, so that it is closed
// once.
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

std::optional<Key> ReadKey(const fs::path& keyFile) {
    FileDescriptor fd(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return std::nullopt;
    Key key{};
    size_t got = 0;
    // read may deliver fewer bytes than asked, so it is repeated until 32 have come. A shorter
    // file reaches n == 0 and gives nullopt; bytes past the first 32 are ignored.
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return key;
}

// A key file that exists is never replaced, even if no key can be read from it, because texts
// sealed with the old key could then not be opened again; the call throws instead.
Key ReadOrMakeKey(const fs::path& keyFile) {
    if (auto key = ReadKey(keyFile)) return *key;
    EnsurePrivateFolder(keyFile.parent_path());
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("no random key could be made");
    // O_EXCL lets only one of several processes create the file; the others get EEXIST and look
    // for the key there.
    FileDescriptor fd(
        ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            if (auto existing = ReadKey(keyFile)) return *existing;
        }
        throw std::system_error(errno, std::generic_category(), keyFile.string());
    }
    if (::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size()))
        throw std::system_error(errno, std::generic_category(), keyFile.string());
    return key;
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // Four characters per started group of three bytes, plus one for the terminating zero that
    // EVP_EncodeBlock writes and resize cuts off. 33 bytes need 44 characters.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: 44 characters ending in one '=' give n = 33,
    // of which 32 are real.
    size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<size_t>(n) - padding);
    return bytes;
}

}  // namespace

fs::path DefaultProtectionKeyFile() {
    const fs::path config = SpecialFolderPath(SpecialFolder::Config);
    if (config.empty()) return {};
    return config / "DecoderVexel" / "protection.key";
}

bool IsProtectedText(std::string_view stored) {
    // substr stops at the end, so a text shorter than the prefix is simply unequal. Whether the
    // rest can be opened is not checked here.
    return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix;
}

std::string ProtectText(std::string_view plain, const fs::path& keyFile) {
    if (keyFile.empty()) throw std::runtime_error("no folder for the protection key");
    const Key key = ReadOrMakeKey(keyFile);
    // One buffer in stored order: 5 bytes of text make 12 + 5 + 16 = 33.
    std::vector<unsigned char> sealed(kNonceBytes + plain.size() + kTagBytes);
    // A fresh nonce for each call, since GCM must not use the same nonce twice under one key;
    // equal texts therefore seal differently.
    if (RAND_bytes(sealed.data(), static_cast<int>(kNonceBytes)) != 1)
        throw std::runtime_error("no random nonce could be made");

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                                        sealed.data()) == 1;
    // A null output marks associated data. The length it sets is overwritten by the next call,
    // whose value the offset in EVP_EncryptFinal_ex relies on.
    ok = ok && EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                                 reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                                 static_cast<int>(kAssociatedData.size())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx.get(), sealed.data() + kNonceBytes, &length,
                                 reinterpret_cast<const unsigned char*>(plain.data()),
                                 static_cast<int>(plain.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), sealed.data() + kNonceBytes + length, &length) == 1;
    // The tag exists only after the final step.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                                   sealed.data() + kNonceBytes + plain.size()) == 1;
    if (!ok) throw std::runtime_error("sealing the setting failed");
    return std::string(kProtectedPrefix) + Base64Encode(sealed);
}

std::optional<std::string> UnprotectText(std::string_view stored, const fs::path& keyFile) {
    if (!IsProtectedText(stored) || keyFile.empty()) return std::nullopt;
    const auto sealed = Base64Decode(stored.substr(kProtectedPrefix.size()));
    // Keeps the subtraction below from wrapping; exactly 28 bytes is a sealed empty text.
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto key = ReadKey(keyFile);
    if (!key) return std::nullopt;

    const size_t cipherBytes = sealed->size() - kNonceBytes - kTagBytes;
    std::string plain(cipherBytes, '\0');
    std::array<unsigned char, kTagBytes> tag{};
    std::copy(sealed->end() - kTagBytes, sealed->end(), tag.begin());

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(),
                                        sealed->data()) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), nullptr, &length,
                                 reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                                 static_cast<int>(kAssociatedData.size())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                 sealed->data() + kNonceBytes, static_cast<int>(cipherBytes)) == 1;
    // The tag has to be set before EVP_DecryptFinal_ex, which checks it. Until then plain holds
    // unverified bytes, so it is returned only after that step has succeeded.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                                   tag.data()) == 1;
    ok =
        ok && EVP_DecryptFinal_ex(
                  ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
    if (!ok) return std::nullopt;
    return plain;
}

}  // namespace vexel::platform
