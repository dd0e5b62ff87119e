// Whether the update site can be reached before a download, and the system's proxy for the
// options dialog.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vexel::shell {

struct Settings;

// The update site's built-in base address; the product folder is it + "/DecoderVexel".
inline constexpr std::string_view kUpdateSiteAddress = "https://www.decodervexel.example";

// The base address in use (the built-in one unless set, e.g. by tests).
std::string UpdateSiteAddress();
void SetUpdateSiteAddress(std::string_view base);
// UpdateSiteAddress() + "/DecoderVexel": the update list, the CA lists and the address the
// reachability check opens a connection to.
std::string UpdateSiteProductFolder();

// The proxy of the settings, which the reachability check goes through as the downloads do.
// The window applies it whenever it reads or changes the settings.
void SetInternetCheckProxy(const Settings& settings);

// How long the connection check itself may take on its thread.
inline constexpr std::chrono::seconds kInternetCheckTimeout{10};
// How long the caller waits for its answer.
inline constexpr std::chrono::milliseconds kInternetCheckWait{500};

// False at once without a network address; False while an earlier check is still running;
// else a connection check to the product folder's host runs on a thread of its own and its
// answer counts when it comes within kInternetCheckWait.
bool IsInternetAvailable();

// An interface up, other than loopback, with an address that reaches beyond the link.
bool HasNetworkAddress();

// The system's proxies as "http=host:port;https=host:port" (the entries that exist); empty
// when none is set.
std::string GetIEProxyList();

// The host and port of the system's proxy for protocol; empty and 0 when there is none.
void GetIEProxyHostPort(std::string_view protocol, std::string& host, int& port);

// The entry of protocol in a proxy list ("protocol=host:port" entries separated by ";"), or
// the whole list when it names no protocols; host and port parsed strictly (an IPv6 host in
// brackets, port 1 to 65535); empty and 0 otherwise.
void ProxyHostPortFromList(std::string_view list, std::string_view protocol, std::string& host,
                           int& port);

}  // namespace vexel::shell
