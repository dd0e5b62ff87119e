#include "LibraryVersions.h"

#include <dlfcn.h>

#include <cstring>

#include "VersionRoutines.h"
#include "vexel/system/ProgramModule.h"
#include "vexeldec.h"

namespace vexel::ui {

namespace {

constexpr size_t kDecoderVersionBuffer = 25;
constexpr size_t kBuildDateBuffer = 9;  // eight digits of the build date and a zero byte

using VersionExport = char* (*)(char*);

// The build date of a signature library, read through that library's own export; the library
// is the one the program calls (beside the executable, else where the build put it).
std::string BuildDateOf(const std::string& fileName, const std::string& builtPath) {
    void* handle = nullptr;
    for (const std::string& candidate : platform::ProgramModuleCandidates(fileName, builtPath))
        if ((handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL))) break;
    if (!handle) return {};
    std::string version;
    if (auto get = reinterpret_cast<VersionExport>(::dlsym(handle, "GetVersionWin"))) {
        char buffer[kBuildDateBuffer] = {};
        get(buffer);
        version.assign(buffer, ::strnlen(buffer, kBuildDateBuffer - 1));
    }
    ::dlclose(handle);
    return version;
}

}  // namespace

std::vector<LibraryVersion> ProgramLibraryVersions() {
    std::vector<LibraryVersion> rows;
    rows.push_back({"DecoderVexel", shell::GetExeVersion()});
    char decoder[kDecoderVersionBuffer] = {};
    GetVexelDecVersion(decoder);
    rows.push_back({"LibVexelDec", std::string(decoder, ::strnlen(decoder, sizeof decoder))});
    rows.push_back({"Nadrel", BuildDateOf(VEXEL_NADREL_FILE, VEXEL_NADREL_LIBRARY)});
    rows.push_back({"Tarnelle", BuildDateOf(VEXEL_TARNELLE_FILE, VEXEL_TARNELLE_LIBRARY)});
    return rows;
}

}  // namespace vexel::ui
