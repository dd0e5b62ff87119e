// The JPEG library reports fatal errors by calling back; the callback jumps back to the
// setjmp of the routine that drives the library, which then throws. Only the library's own C
// frames lie between the two, so no destructor is skipped.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

// The JPEG headers need stdio and size_t declared first.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace vexel::platform::detail {

struct JpegErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool dataEndedEarly = false;
};

// Installs the trap in a compress or decompress object (before its create call).
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap);

}  // namespace vexel::platform::detail
