// Helpers of the tarnelle tests: fixture paths, files, the environment, real tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnelle_test {

// A file made by make-fixtures.sh, and one of the shared PKI's files.
std::string fixture(const std::string& name);
std::string pki(const std::string& name);

std::vector<uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Runs a shell command line built from fixed text and fixture paths; its exit status.
int run(const std::string& command);

// Sets (or, with nullopt, removes) an environment variable for its lifetime.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A fresh private folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Trust anchors for chain building: the given file only.
class TrustAnchors {
  public:
    explicit TrustAnchors(const std::string& file);

  private:
    TempDir emptyDir_;
    ScopedEnv file_;
    ScopedEnv dir_;
};

}  // namespace tarnelle_test
