/*
 * Obtains a secret from a prompt, a file or an environment variable. obtain chooses by the kind of
 * value the factory function stored, and returns nullopt when that source has nothing to give.
 * Secret holds the text and wipes its buffer on destruction; the strings it is moved from are
 * wiped as well.
 */
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "cryptomsg/signing.h"

namespace cryptomsg {

namespace {

// Wipes the whole buffer, not only the current length: a moved-from short string may still
// hold the old bytes.
void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

}  // namespace

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }

Secret::~Secret() { wipe(text_); }

SecretSource SecretSource::fromPrompt(Prompt prompt) { return SecretSource(std::move(prompt)); }

SecretSource SecretSource::fromFile(std::filesystem::path path) {
    return SecretSource(std::move(path));
}

SecretSource SecretSource::fromEnvironment(std::string variable) {
    return SecretSource(std::move(variable));
}

namespace {

// stat follows symbolic links, so the target is judged. Mode 0600 passes because 0600 & 077 is 0;
// 0640 leaves 040 and fails.
bool isPrivateFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

std::optional<Secret> firstLine(const std::filesystem::path& path) {
    if (!isPrivateFile(path)) return std::nullopt;
    std::ifstream in(path);
    std::string line;
    // An empty file gives nullopt, but a blank first line gives an empty secret.
    if (!in || !std::getline(in, line)) return std::nullopt;
    // getline removes only the newline, so a file with CRLF line ends would leave a carriage
    // return in the secret.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Secret secret(std::move(line));
    wipe(line);
    return secret;
}

}  // namespace

std::optional<Secret> SecretSource::obtain(const std::string& what) const {
    if (const auto* prompt = std::get_if<Prompt>(&source_)) {
        // Calling an empty std::function would throw.
        if (!*prompt) return std::nullopt;
        auto answer = (*prompt)(what);
        if (!answer) return std::nullopt;
        Secret secret(std::move(*answer));
        wipe(*answer);
        return secret;
    }
    if (const auto* path = std::get_if<std::filesystem::path>(&source_)) return firstLine(*path);
    const char* value = std::getenv(std::get<std::string>(source_).c_str());
    if (!value) return std::nullopt;
    return Secret(value);
}

}  // namespace cryptomsg
