// The face of the network module (the transfer library behind it): downloads and connection
// checks. The program loads it with its first download or check, so that it starts without the
// transfer library and the TLS, authentication and protocol libraries it brings.
#pragma once

#include <chrono>
#include <string_view>

#include "vexel/https/HttpsClient.h"
#include "vexel/system/ConnectionCheck.h"

namespace vexel::platform::detail {

struct NetworkModule {
    DownloadResult (*download)(const DownloadRequest& request);
    int (*downloadCapErrorCode)();
    bool (*canConnectTo)(std::string_view url, const CheckProxy* proxy, std::chrono::milliseconds timeout);
};

using NetworkModuleEntry = const NetworkModule* (*)();

inline constexpr const char* kNetworkModuleFile = "libvexel_network.so";
inline constexpr const char* kNetworkModuleEntry = "VexelNetworkModule";

}  // namespace vexel::platform::detail
