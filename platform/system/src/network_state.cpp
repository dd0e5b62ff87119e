/*
 * Tells whether this machine has an address that could reach past its own link, without sending
 * anything. ListInterfaceAddresses takes a snapshot from the system and HasUsableAddress judges
 * it, so the judgement depends only on the list passed in.
 */
#include "vexel/system/NetworkState.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace vexel::platform {

namespace {

// Private ranges count as reaching beyond the link. Text that parses as neither IPv4 nor IPv6, the
// empty string included, gives false.
bool ReachesBeyondLink(const std::string& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        // Host byte order puts the first octet on top, so the shifts compare prefixes: a >> 16 is
        // 0xA9FE for 169.254.x.x, the link-local range.
        const uint32_t a = ntohl(v4.s_addr);
        return (a >> 24) != 127 && (a >> 16) != 0xA9FE && a != 0;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return !IN6_IS_ADDR_LOOPBACK(&v6) && !IN6_IS_ADDR_LINKLOCAL(&v6) &&
               !IN6_IS_ADDR_UNSPECIFIED(&v6);
    return false;
}

}  // namespace

bool HasUsableAddress(const std::vector<InterfaceAddress>& interfaces) {
    for (const InterfaceAddress& i : interfaces)
        if (i.up && !i.loopback && ReachesBeyondLink(i.address)) return true;
    return false;
}

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> list;
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) return list;
    // Frees the system's list on every way out, also when push_back throws.
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> hold(first, &::freeifaddrs);
    for (const ifaddrs* i = first; i; i = i->ifa_next) {
        // getifaddrs may leave ifa_addr null for an interface without an address.
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        char text[INET6_ADDRSTRLEN] = {};
        if (family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr,
                        text, sizeof text);
        } else if (family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr,
                        text, sizeof text);
        } else {
            continue;
        }
        InterfaceAddress entry;
        entry.name = i->ifa_name ? i->ifa_name : "";
        // IFF_UP alone is the administrative state; IFF_RUNNING adds that the link is operational.
        entry.up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        entry.loopback = i->ifa_flags & IFF_LOOPBACK;
        entry.address = text;
        list.push_back(std::move(entry));
    }
    return list;
}

bool HasNetworkAddress() { return HasUsableAddress(ListInterfaceAddresses()); }

}  // namespace vexel::platform
