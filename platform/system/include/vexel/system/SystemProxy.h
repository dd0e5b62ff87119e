// The proxy the user's system names for a protocol: the environment (http_proxy,
// https_proxy), then the desktop's setting where one is readable (GNOME's, through gsettings).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexel::platform {

struct ProxyAddress {
    std::string host;  // a host name or a numeric address, IPv6 without brackets
    int port = 0;      // 1 to 65535

    bool operator==(const ProxyAddress&) const = default;
};

// "host:port" or "[ipv6]:port": a host of letters, digits, "-", "_" and ".", or a numeric
// IPv6 address in brackets; a port of digits from 1 to 65535. Nothing else is accepted.
std::optional<ProxyAddress> ParseHostAndPort(std::string_view text);

// An "http://" proxy address: scheme, an optional "user:password@" (dropped), host and port
// as ParseHostAndPort takes them, and an optional final "/". No scheme or another scheme gives
// nothing.
std::optional<ProxyAddress> ParseProxyUrl(std::string_view text);

// The environment's proxy for protocol ("http" or "https"): PROTOCOL_proxy, then its upper
// case form.
std::optional<ProxyAddress> EnvironmentProxy(std::string_view protocol);

// GNOME's proxy for protocol when its proxy mode is "manual"; nothing when gsettings is not
// there or gives no usable host and port.
std::optional<ProxyAddress> DesktopProxy(std::string_view protocol);

// EnvironmentProxy, else DesktopProxy.
std::optional<ProxyAddress> SystemProxyFor(std::string_view protocol);

// "host:port", with the host in brackets when it is an IPv6 address.
std::string FormatHostAndPort(const ProxyAddress& proxy);

}  // namespace vexel::platform
