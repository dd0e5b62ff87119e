// The network module: the download client and the connection check behind the table the
// program calls through.
#include "network_module.h"

namespace vexel::platform::detail {
namespace {

const NetworkModule kModule{
    [](const DownloadRequest& request) { return Download(request); },
    [] { return DownloadCapErrorCode(); },
    [](std::string_view url, const CheckProxy* proxy, std::chrono::milliseconds timeout) {
        return CanConnectTo(url, proxy, timeout);
    },
};

}  // namespace
}  // namespace vexel::platform::detail

extern "C" __attribute__((visibility("default"))) const vexel::platform::detail::NetworkModule* VexelNetworkModule() {
    return &vexel::platform::detail::kModule;
}
