/*
 * Answers whether the program's update site can be reached, and reads the system's proxy settings
 * as text. The site address and the optional proxy sit in one shared CheckTarget, so the setters
 * must run before IsInternetAvailable for their values to count. The proxy functions are separate
 * from that state: they build a list of protocol=host:port entries and pick one protocol's entry
 * out of it.
 */
#include "InternetCheck.h"

#include <mutex>
#include <optional>

#include "Settings.h"
#include "TextRoutines.h"
#include "vexel/system/ConnectionCheck.h"
#include "vexel/system/NetworkState.h"
#include "vexel/system/ReachabilityCheck.h"
#include "vexel/system/SystemProxy.h"

namespace vexel::shell {

namespace {

struct CheckTarget {
    std::string base{kUpdateSiteAddress};
    std::optional<platform::CheckProxy> proxy;
};

// Set and read on the user-interface thread; the check's thread gets copies.
CheckTarget& Target() {
    // Created on first use with the default site address and no proxy.
    static CheckTarget target;
    return target;
}

}  // namespace

std::string UpdateSiteAddress() { return Target().base; }

void SetUpdateSiteAddress(std::string_view base) { Target().base = std::string(base); }

std::string UpdateSiteProductFolder() { return UpdateSiteAddress() + "/DecoderVexel"; }

void SetInternetCheckProxy(const Settings& settings) {
    if (!settings.Proxy) {
        // Clears a proxy set earlier, so that switching it off in the settings takes effect on the
        // next check.
        Target().proxy.reset();
        return;
    }
    platform::CheckProxy proxy;
    proxy.host = settings.ProxyIP;
    proxy.port = settings.ProxyPort;
    if (!settings.ProxyLogin.empty()) {
        proxy.user = settings.ProxyLogin;
        proxy.password = settings.ProxyPassword;
    }
    Target().proxy = proxy;
}

bool HasNetworkAddress() { return platform::HasNetworkAddress(); }

bool IsInternetAvailable() {
    if (!HasNetworkAddress()) return false;
    const std::string site = UpdateSiteProductFolder();
    const std::optional<platform::CheckProxy> proxy = Target().proxy;
    // The lambda captures site and proxy by value, so it touches neither Target() nor this
    // function's variables. The pointer it passes on refers to its own copy and is null for a
    // direct connection.
    return platform::AskReachability(
        platform::ProgramReachabilityFlags(),
        [site, proxy] {
            return platform::CanConnectTo(site, proxy ? &*proxy : nullptr,
                                          kInternetCheckTimeout);
        },
        kInternetCheckWait);
}

std::string GetIEProxyList() {
    std::string list;
    for (const char* protocol : {"http", "https"}) {
        if (const auto proxy = platform::SystemProxyFor(protocol)) {
            if (!list.empty()) list += ";";
            list += std::string(protocol) + "=" + platform::FormatHostAndPort(*proxy);
        }
    }
    return list;
}

void ProxyHostPortFromList(std::string_view list, std::string_view protocol, std::string& host,
                           int& port) {
    host.clear();
    port = 0;
    // The whole text is the fallback when no entry names the protocol, so a plain "h:8080" serves
    // for any of them. With "http=a:80;https=b:81" and "HTTPS", the second entry matches
    // regardless of case and gives host b and port 81. Text that cannot be parsed leaves the host
    // empty and the port 0.
    std::string entry(list);
    std::vector<std::string> entries;
    SplitString(entries, list, ";");
    for (const std::string& e : entries) {
        const size_t equals = e.find('=');
        if (equals != std::string::npos && LowerAscii(e.substr(0, equals)) == LowerAscii(protocol)) {
            entry = e.substr(equals + 1);
            break;
        }
    }
    if (const auto proxy = platform::ParseHostAndPort(entry)) {
        host = proxy->host;
        port = proxy->port;
    }
}

void GetIEProxyHostPort(std::string_view protocol, std::string& host, int& port) {
    host.clear();
    port = 0;
    const std::string list = GetIEProxyList();
    if (list.empty()) return;
    ProxyHostPortFromList(list, protocol, host, port);
}

}  // namespace vexel::shell
