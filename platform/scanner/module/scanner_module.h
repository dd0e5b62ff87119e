// The face of the scanner module (SANE behind it): the program loads it when it first asks for
// the scanners, which it does after its window is up.
#pragma once

#include <memory>

#include "vexel/scanner/Scanner.h"

namespace vexel::platform::detail {

struct ScannerModule {
    std::unique_ptr<ScannerSources> (*openSystemScanners)();
};

using ScannerModuleEntry = const ScannerModule* (*)();

inline constexpr const char* kScannerModuleFile = "libvexel_scanner.so";
inline constexpr const char* kScannerModuleEntry = "VexelScannerModule";

}  // namespace vexel::platform::detail
