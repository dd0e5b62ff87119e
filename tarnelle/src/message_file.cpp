/*
 * Moves whole files between disk and memory for the exported operations and turns failures into
 * their result codes. A message is read completely, then decoded, and its content is taken in a
 * separate step, so callers can place checks between these. File failures also set the last error,
 * which is separate from the returned code.
 */
#include "message_file.h"

#include <cryptomsg/last_error.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tarnelle.h"

namespace tarnelle {

namespace {
struct CloseFile {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

struct FreeMemory {
    void operator()(char* p) const { std::free(p); }
};
}  // namespace

int readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    char* raw = nullptr;
    int length = 0;
    const int result = kx_ram_filecontent_fn(path, &raw, &length);
    // Takes ownership before the result is tested, so each way out frees the block; on failure raw
    // is null and nothing is freed.
    std::unique_ptr<char, FreeMemory> owned(raw);
    if (result != 0) {
        cryptomsg::setLastError(cryptomsg::ErrorCode::FileNotFound);
        return -1;
    }
    bytes.assign(raw, raw + length);
    return 0;
}

int readMessageFile(const char* path, std::optional<cryptomsg::SignedMessage>& message,
                    uint32_t* fileSize, int decodeFailure) {
    std::vector<uint8_t> bytes;
    if (readWholeFile(path, bytes) != 0) return 11;
    // Stored before decoding, so the caller learns the size even of a file that is not a message.
    if (fileSize) *fileSize = static_cast<uint32_t>(bytes.size());
    message = cryptomsg::SignedMessage::decode(bytes);
    return message ? 0 : decodeFailure;
}

int messageContent(const cryptomsg::SignedMessage& message, std::vector<uint8_t>& content) {
    auto attached = message.content();
    if (!attached) return 13;
    content = std::move(*attached);
    return 0;
}

int writeOutputFile(const char* path, std::span<const uint8_t> bytes) {
    FilePtr out(path ? std::fopen(path, "wb") : nullptr);
    if (!out) {
        cryptomsg::setLastError(cryptomsg::ErrorCode::FileNotFound);
        return 15;
    }
    const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show only here. The pointer is released
    // first, or its deleter would close the file a second time.
    const bool closed = std::fclose(out.release()) == 0;
    return complete && closed ? 0 : 16;
}

}  // namespace tarnelle
