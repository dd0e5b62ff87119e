#include "vexel/system/NetworkState.h"

#include <gtest/gtest.h>

namespace vexel::platform {
namespace {

TEST(HasUsableAddress, NeedsAnInterfaceUpBeyondLoopbackAndTheLink) {
    struct Case {
        const char* name;
        std::vector<InterfaceAddress> interfaces;
        bool usable;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"loopback only", {{"lo", true, true, "127.0.0.1"}, {"lo", true, true, "::1"}}, false},
        {"an Ethernet address", {{"lo", true, true, "127.0.0.1"}, {"eth0", true, false, "192.0.2.2"}},
         true},
        {"interface down", {{"eth0", false, false, "192.0.2.2"}}, false},
        {"IPv6 link-local only", {{"eth0", true, false, "fe80::fc:ff:fe00:1"}}, false},
        {"IPv4 link-local only", {{"eth0", true, false, "169.254.10.1"}}, false},
        {"a global IPv6 address", {{"eth0", true, false, "2001:db8::2"}}, true},
        {"a loopback address on another interface", {{"dummy0", true, false, "127.0.0.2"}},
         false},
        {"not an address", {{"eth0", true, false, "eth0"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasUsableAddress(c.interfaces), c.usable) << c.name;
}

TEST(ListInterfaceAddresses, HoldsTheLoopback) {
    bool loopback = false;
    // Flag and address must match in the same entry.
    for (const InterfaceAddress& i : ListInterfaceAddresses())
        loopback = loopback || (i.loopback && i.address == "127.0.0.1");
    EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace vexel::platform
