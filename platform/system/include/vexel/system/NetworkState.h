// Whether the machine has a network at all: an interface that is up, other than loopback,
// with an address that can reach beyond the link.
#pragma once

#include <string>
#include <vector>

namespace vexel::platform {

struct InterfaceAddress {
    std::string name;
    bool up = false;        // administratively up and running
    bool loopback = false;
    std::string address;    // numeric IPv4 or IPv6 address
};

// True when one entry is up, not loopback, and holds an IPv4 address outside 127/8 and
// 169.254/16 or an IPv6 address that is neither loopback nor link-local.
bool HasUsableAddress(const std::vector<InterfaceAddress>& interfaces);

// The machine's interfaces and their IPv4 and IPv6 addresses; empty when they cannot be read.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// HasUsableAddress of the machine's interfaces.
bool HasNetworkAddress();

}  // namespace vexel::platform
