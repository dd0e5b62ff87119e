/*
 * Loads a shared module and finds its entry symbol, trying the program's folder before the build's
 * copy. The first candidate that both loads and has the entry wins; otherwise LoadProgramModule
 * throws with the reason of the last failure.
 */
#include "vexel/system/ProgramModule.h"

#include <dlfcn.h>

#include <stdexcept>
#include <vector>

#include "vexel/system/ProgramInfo.h"

namespace vexel::platform {

std::vector<std::string> ProgramModuleCandidates(const std::string& fileName,
                                                 const std::filesystem::path& builtPath) {
    std::vector<std::string> candidates;
    try {
        candidates.push_back((ProgramFolder() / fileName).string());
    } catch (const std::exception&) {
        // No known program folder: only the build's copy.
    }
    if (!builtPath.empty()) candidates.push_back(builtPath.string());
    return candidates;
}

void* LoadProgramModule(const std::string& fileName, const std::filesystem::path& builtPath,
                        const char* entry, const std::string& what) {
    std::string reason = "no module " + fileName;
    for (const std::string& candidate : ProgramModuleCandidates(fileName, builtPath)) {
        // RTLD_NOW makes unresolved functions fail here, where the next candidate can still be
        // tried, not at a later call.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            reason = error ? error : "cannot load " + candidate;
            continue;
        }
        // The handle stays open on success, as closing it could unload the code behind the
        // returned address.
        if (void* address = ::dlsym(handle, entry)) return address;
        reason = candidate + " has no " + entry;
        ::dlclose(handle);
    }
    throw std::runtime_error(what + " cannot be started: " + reason);
}

}  // namespace vexel::platform
