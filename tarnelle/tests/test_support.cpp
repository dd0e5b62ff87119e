/*
 * Gives the tests their fixture paths, file contents, shell commands and temporary changes of
 * process state. The classes undo in their destructors what their constructors did, so a test that
 * ends early still leaves the environment and the disk as before. The environment belongs to the
 * whole process, so nested changes must end in reverse order, as local objects do.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarnelle_test {

std::string fixture(const std::string& name) { return std::string(TARNELLE_FIXTURES) + "/" + name; }

std::string pki(const std::string& name) { return fixture("pki/" + name); }

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied at once, because setenv may invalidate the returned pointer.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnelle-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The header declares emptyDir_ first, so the folder exists before dir_ points to it and outlives
// that setting.
TrustAnchors::TrustAnchors(const std::string& file)
    : file_("SSL_CERT_FILE", file), dir_("SSL_CERT_DIR", emptyDir_.path().string()) {}

}  // namespace tarnelle_test
