// The library frame: version, loader entry points, whole-stream readers.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tarnelle.h"

namespace {
// Eight digits and the NUL fill the array exactly, so copying sizeof kVersionText bytes brings the
// terminator along.
constexpr char kVersionText[9] = "20090617";
}

extern "C" {

char* GetVersionWin(char* buf) {
    if (buf) std::memcpy(buf, kVersionText, sizeof kVersionText);
    return buf;
}

int DllMain(void*, uint32_t, void*) { return 1; }

int DllRegisterServer(void) { return 0; }

int kx_ram_filecontent(FILE* stream, char** buf, int* len, int allocate) {
    if (!stream || !buf || !len) return -1;
    const int descriptor = fileno(stream);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) return -2;
    // The size is that of the whole file, whatever the stream position. A stream already 10 bytes
    // into a 100-byte file yields 90 bytes and therefore -5.
    if (status.st_size < 0 || status.st_size > INT_MAX) return -3;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (allocate) {
        *buf = static_cast<char*>(std::malloc(size ? size : 1));
        if (!*buf) return -5;
    }
    *len = static_cast<int>(size);
    if (std::fread(*buf, 1, size, stream) == size) return 0;
    // Only a block allocated here is released; a caller's own buffer, which must have room for the
    // whole file, stays with the caller.
    if (allocate) {
        std::free(*buf);
        *buf = nullptr;
    }
    return -5;
}

int kx_ram_filecontent_fn(const char* path, char** buf, int* len) {
    if (!buf || !len) return -1;
    FILE* stream = path ? std::fopen(path, "rb") : nullptr;
    if (!stream) return -2;
    const int result = kx_ram_filecontent(stream, buf, len, 1);
    std::fclose(stream);
    return result;
}

}  // extern "C"
