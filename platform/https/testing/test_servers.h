// The loopback servers of test_servers.py with their certificates from make-test-ca.sh, made
// and started when constructed, stopped when destroyed (or when the test process ends).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::platform::testing {

class TestServers {
  public:
    // folder: where the certificates and the proxy log go; siteRoot: what /site/ serves.
    TestServers(const std::filesystem::path& folder, const std::filesystem::path& siteRoot);
    ~TestServers();
    TestServers(const TestServers&) = delete;
    TestServers& operator=(const TestServers&) = delete;

    int httpsPort = 0;
    int wrongHostPort = 0;
    int untrustedPort = 0;
    int httpPort = 0;
    int proxyPort = 0;

    // The root the tests trust (PEM).
    std::filesystem::path caFile() const { return folder_ / "certs" / "ca.pem"; }

    // "https://127.0.0.1:PORT" + path on the trusted server; on another port when given.
    std::string Url(std::string_view path, int port = 0) const;
    std::string HttpUrl(std::string_view path) const;

    // The proxy's log lines: request line, a tab, the Proxy-Authorization value or "-".
    std::vector<std::string> ProxyLog() const;
    void ClearProxyLog() const;

  private:
    std::filesystem::path folder_;
    int pid_ = -1;
    int stdinFd_ = -1;
};

// The first n bytes of the servers' body pattern 0, 1, ..., 255, 0, 1, ...
std::string PatternBytes(size_t n);

}  // namespace vexel::platform::testing
