// Downloads and connection checks as the program sees them: every call goes to the network
// module, loaded with the first. A module that cannot be loaded makes a download fail with the
// reason, and a check find no connection.
#include <stdexcept>

#include "network_module.h"
#include "vexel/system/ProgramModule.h"

namespace vexel::platform {
namespace {

// The module, or nullptr with the reason in error.
const detail::NetworkModule* Module(std::string* error = nullptr) {
    struct Loaded {
        const detail::NetworkModule* module = nullptr;
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        try {
            auto entry = reinterpret_cast<detail::NetworkModuleEntry>(
                LoadProgramModule(detail::kNetworkModuleFile, VEXEL_NETWORK_MODULE,
                                  detail::kNetworkModuleEntry, "The network client"));
            l.module = entry();
        } catch (const std::runtime_error& e) {
            l.error = e.what();
        }
        return l;
    }();
    if (error) *error = loaded.error;
    return loaded.module;
}

}  // namespace

DownloadResult Download(const DownloadRequest& request) {
    std::string error;
    if (const auto* module = Module(&error)) return module->download(request);
    DownloadResult failed;
    failed.outcome = DownloadOutcome::TransportFailure;
    failed.errorText = error;
    return failed;
}

int DownloadCapErrorCode() {
    const auto* module = Module();
    return module ? module->downloadCapErrorCode() : -1;
}

bool CanConnectTo(std::string_view url, const CheckProxy* proxy, std::chrono::milliseconds timeout) {
    const auto* module = Module();
    return module && module->canConnectTo(url, proxy, timeout);
}

}  // namespace vexel::platform
