#include "LibraryVersions.h"

#include <dlfcn.h>

#include <cstring>

#include "VersionRoutines.h"
#include "nadrel.h"
#include "tarnelle.h"
#include "vexeldec.h"

namespace vexel::ui {

namespace {

constexpr size_t kDecoderVersionBuffer = 25;
constexpr size_t kBuildDateBuffer = 9;  // eight digits of the build date and a zero byte

using VersionExport = char* (*)(char*);

// The build date of the library that holds anchor, read through that library's own export.
std::string BuildDateOf(const void* anchor) {
    Dl_info info{};
    if (::dladdr(anchor, &info) == 0 || !info.dli_fname) return {};
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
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
    rows.push_back({"Nadrel", BuildDateOf(reinterpret_cast<const void*>(&kx_ossl_startup))});
    rows.push_back({"Tarnelle", BuildDateOf(reinterpret_cast<const void*>(&KX_Decode_File))});
    return rows;
}

}  // namespace vexel::ui
