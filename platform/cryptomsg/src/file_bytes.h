// Whole-file reading for this layer's file-based operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace cryptomsg::detail {

// The file's bytes; nullopt (last error set) when it cannot be opened or read, or is larger
// than OpenSSL's memory readers take.
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path);

}  // namespace cryptomsg::detail
