// The engine of the program: the zip module's, loaded with the first archive, so that the
// program starts without libzip and the libraries it brings.
#include <stdexcept>

#include "vexel/system/ProgramModule.h"
#include "zip_engine.h"

namespace vexel::platform::zip::detail {

const ZipEngine& Engine() {
    static const ZipEngine* const engine = [] {
        try {
            auto entry = reinterpret_cast<ZipModuleEntry>(
                LoadProgramModule(kZipModuleFile, VEXEL_ZIP_MODULE, kZipModuleEntry, "The archive reader"));
            return entry();
        } catch (const std::runtime_error& e) {
            throw ZipError(e.what());
        }
    }();
    return *engine;
}

}  // namespace vexel::platform::zip::detail
