/*
 * Reads a file into memory with a single fread, after sizing the buffer from the file's status.
 */
#include "whole_file.h"

#include <sys/stat.h>

#include <climits>
#include <memory>

namespace nadrel {

int readStreamToRam(std::FILE* stream, Bytes& out) {
    if (stream == nullptr) return -1;
    const int descriptor = fileno(stream);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) return -2;
    if (status.st_size < 0 || status.st_size > INT_MAX) return -3;
    // The size is that of the whole file, so a stream already read past its start ends in -5.
    out.assign(size_t(status.st_size), 0);
    // An empty file is a success with no bytes; callers must refuse it themselves.
    if (out.empty()) return 0;
    return std::fread(out.data(), 1, out.size(), stream) == out.size() ? 0 : -5;
}

int readFileToRam(const char* path, Bytes& out) {
    if (path == nullptr) return 7;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return 7;
    return readStreamToRam(file.get(), out);
}

}  // namespace nadrel
