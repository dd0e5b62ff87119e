// Starting a program of the program folder only when its bytes are the ones the program was
// built with. The file is opened once; its SHA-1 is taken from that open file and exactly the
// bytes that were hashed are started, so the file cannot be swapped between check and start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::platform {

enum class PinnedStart {
    Started,
    Missing,     // no regular file at that path
    Mismatch,    // its SHA-1 differs from the pin
    StartFailed, // the bytes matched but could not be run
};

// Upper-case hexadecimal SHA-1 of a regular file's content; empty when it cannot be read.
std::string FileSHA1Upper(const std::filesystem::path& file);

// Checks program against sha1Pin (40 hexadecimal digits, either case) and starts it with the
// arguments (no shell), without waiting and without leaving a zombie.
PinnedStart StartPinnedProgram(const std::filesystem::path& program, std::string_view sha1Pin,
                               const std::vector<std::string>& arguments);

}  // namespace vexel::platform
