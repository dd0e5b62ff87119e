// The scanner module: the system's scanners behind the table the program calls through.
#include "scanner_module.h"

namespace vexel::platform::detail {
namespace {

const ScannerModule kModule{
    [] { return OpenSystemScanners(); },
};

}  // namespace
}  // namespace vexel::platform::detail

extern "C" __attribute__((visibility("default"))) const vexel::platform::detail::ScannerModule* VexelScannerModule() {
    return &vexel::platform::detail::kModule;
}
