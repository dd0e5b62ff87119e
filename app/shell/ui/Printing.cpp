/*
 * Hands out the printing module, which the first call loads and later calls reuse.
 */
#include "Printing.h"

#include "vexel/system/ProgramModule.h"

namespace vexel::ui {

const PrintModule& Printing() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const PrintModule* const module = [] {
        auto entry = reinterpret_cast<PrintModuleEntry>(platform::LoadProgramModule(
            kPrintModuleFile, VEXEL_PRINT_MODULE, kPrintModuleEntry, "Printing"));
        return entry();
    }();
    return *module;
}

}  // namespace vexel::ui
