/*
 * Reads a file in 64 KiB chunks and returns either its whole content or nullopt with the thread's
 * last error set; partial content is never handed back.
 */
#include "file_bytes.h"

#include <climits>
#include <fstream>

#include "cryptomsg/last_error.h"

namespace cryptomsg::detail {

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setLastError(ErrorCode::FileNotFound);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last chunk is usually short, which makes read() fail while gcount() still counts its
    // bytes: 70000 bytes arrive as 65536 and then 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > INT_MAX) {
            setLastError(ErrorCode::InvalidParameter);
            return std::nullopt;
        }
    }
    if (in.bad()) {
        setLastError(ErrorCode::FileNotFound);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace cryptomsg::detail
