// Whether a site can be reached: a connection to the host and port of its address, opened
// directly or, through an HTTP proxy, as a tunnel the proxy agrees to. Nothing is sent to the
// site itself.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vexel::platform {

// The proxy of the check; credentials are sent only when user is not empty.
struct CheckProxy {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

// True when the connection is made within timeout. Only http and https addresses are tried;
// proxy null: directly, whatever the environment names.
bool CanConnectTo(std::string_view url, const CheckProxy* proxy,
                  std::chrono::milliseconds timeout);

}  // namespace vexel::platform
