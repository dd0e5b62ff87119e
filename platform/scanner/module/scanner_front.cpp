// The system's scanners as the program sees them: through the scanner module, loaded when they
// are first asked for, so that the program starts without SANE.
#include <stdexcept>

#include "scanner_module.h"
#include "vexel/system/ProgramModule.h"

namespace vexel::platform {

std::unique_ptr<ScannerSources> OpenSystemScanners() {
    static const detail::ScannerModule* const module = [] {
        try {
            auto entry = reinterpret_cast<detail::ScannerModuleEntry>(LoadProgramModule(
                detail::kScannerModuleFile, VEXEL_SCANNER_MODULE, detail::kScannerModuleEntry,
                "The scanner support"));
            return entry();
        } catch (const std::runtime_error& e) {
            throw ScannerError(ScannerErrorKind::OpenFailed, e.what());
        }
    }();
    return module->openSystemScanners();
}

}  // namespace vexel::platform
