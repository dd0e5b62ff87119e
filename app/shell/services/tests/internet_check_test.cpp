/*
 * Checks how a proxy is picked from a list and read from the environment, and whether the update
 * site's host answers. The last part uses listening sockets on the loopback address, so it needs
 * no outside server. The site address and the check's proxy are set through free functions and
 * outlive a test, so the test that changes them puts them back. It also waits for each check to go
 * idle before it changes the set-up for the next.
 */
#include "InternetCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "Settings.h"
#include "scoped_environment.h"
#include "vexel/system/ReachabilityCheck.h"

namespace vexel::shell {
namespace {
using namespace std::chrono_literals;

// An entry without a protocol serves both http and https, while one such as https= serves only its
// own. An entry that cannot be used gives an empty host and port 0.
TEST(ProxyHostPortFromList, EntriesByProtocol) {
    struct Case {
        const char* list;
        const char* protocol;
        const char* host;
        int port;
    };
    // An IPv6 host needs brackets, since 2001:db8::1:3128 does not show where the port begins;
    // 70000 is refused because ports end at 65535.
    const Case cases[] = {
        {"proxy.example:8080", "http", "proxy.example", 8080},
        {"proxy.example:8080", "https", "proxy.example", 8080},
        {"http=a.example:3128;https=b.example:443", "http", "a.example", 3128},
        {"http=a.example:3128;https=b.example:443", "https", "b.example", 443},
        {"HTTP=a.example:3128", "http", "a.example", 3128},
        {"https=b.example:443", "http", "", 0},
        {"http=[2001:db8::1]:3128", "http", "2001:db8::1", 3128},
        {"http=2001:db8::1:3128", "http", "", 0},
        {"proxy.example", "http", "", 0},
        {"proxy.example:port", "http", "", 0},
        {"proxy.example:70000", "http", "", 0},
        {"", "http", "", 0},
    };
    for (const Case& c : cases) {
        // Starting values that no row expects, so a call that leaves its outputs untouched fails.
        std::string host = "old";
        int port = -1;
        ProxyHostPortFromList(c.list, c.protocol, host, port);
        EXPECT_EQ(host, c.host) << c.list << " " << c.protocol;
        EXPECT_EQ(port, c.port) << c.list << " " << c.protocol;
    }
}

TEST(GetIEProxyHostPort, FromTheEnvironment) {
    platform::testing::ScopedEnvironment env;
    // GLib's memory backend does not read stored desktop settings, so the user's own proxy cannot
    // reach the result.
    env.Set("GSETTINGS_BACKEND", "memory");
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env.Unset(name);
    std::string host;
    int port = -1;
    GetIEProxyHostPort("http", host, port);
    EXPECT_EQ(GetIEProxyList(), "");
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);

    env.Set("http_proxy", "http://a.example:3128/");
    env.Set("https_proxy", "http://[2001:db8::1]:443");
    // The list drops the scheme and the closing slash but keeps the IPv6 brackets, which are
    // removed only when the host is picked out below.
    EXPECT_EQ(GetIEProxyList(), "http=a.example:3128;https=[2001:db8::1]:443");
    GetIEProxyHostPort("https", host, port);
    EXPECT_EQ(host, "2001:db8::1");
    EXPECT_EQ(port, 443);
}

// A listening socket on 127.0.0.1.
class Listener {
  public:
    // The port stays 0 in the zeroed address, so the system picks a free one and getsockname reads
    // it back. The system completes connections up to the backlog, so no accept is needed.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t size = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Waits at most 4000 times 5 ms, about 20 seconds, and then returns even if a check is still
// running.
void WaitForIdleCheck() {
    auto& flags = platform::ProgramReachabilityFlags();
    for (int i = 0; i < 4000 && flags.running.load(); ++i) std::this_thread::sleep_for(5ms);
}

TEST(IsInternetAvailable, AsksTheUpdateSitesHost) {
    const std::string builtIn = UpdateSiteAddress();
    EXPECT_EQ(builtIn, kUpdateSiteAddress);
    EXPECT_TRUE(UpdateSiteProductFolder().starts_with("https://"));
    EXPECT_TRUE(UpdateSiteProductFolder().ends_with("/DecoderVexel"));
    {
        // The inner block closes this listener only after the check has gone idle.
        Listener site;
        SetUpdateSiteAddress("https://127.0.0.1:" + std::to_string(site.port()));
        // On a machine without a network address the quick test already says no.
        EXPECT_EQ(IsInternetAvailable(), HasNetworkAddress());
        WaitForIdleCheck();
    }
    SetUpdateSiteAddress("https://127.0.0.1:1");
    EXPECT_FALSE(IsInternetAvailable());
    WaitForIdleCheck();

    // Through the proxy of the settings: a proxy that is not there answers no.
    Listener site;
    SetUpdateSiteAddress("https://127.0.0.1:" + std::to_string(site.port()));
    Settings settings;
    settings.Proxy = true;
    settings.ProxyIP = "127.0.0.1";
    // The site itself is listening this time, so a no can only come from the missing proxy.
    settings.ProxyPort = 1;
    SetInternetCheckProxy(settings);
    EXPECT_FALSE(IsInternetAvailable());
    WaitForIdleCheck();
    settings.Proxy = false;
    SetInternetCheckProxy(settings);
    SetUpdateSiteAddress(builtIn);
}

}  // namespace
}  // namespace vexel::shell
