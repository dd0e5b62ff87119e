#include "vexel/system/ProgramModule.h"

#include <dlfcn.h>

#include <stdexcept>
#include <vector>

#include "vexel/system/ProgramInfo.h"

namespace vexel::platform {

void* LoadProgramModule(const std::string& fileName, const std::filesystem::path& builtPath,
                        const char* entry, const std::string& what) {
    std::vector<std::filesystem::path> candidates;
    try {
        candidates.push_back(ProgramFolder() / fileName);
    } catch (const std::exception&) {
        // No known program folder: only the build's copy.
    }
    if (!builtPath.empty()) candidates.push_back(builtPath);
    std::string reason = "no module " + fileName;
    for (const auto& candidate : candidates) {
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            reason = error ? error : "cannot load " + candidate.string();
            continue;
        }
        if (void* address = ::dlsym(handle, entry)) return address;
        reason = candidate.string() + " has no " + entry;
        ::dlclose(handle);
    }
    throw std::runtime_error(what + " cannot be started: " + reason);
}

}  // namespace vexel::platform
