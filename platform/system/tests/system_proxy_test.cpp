#include "vexel/system/SystemProxy.h"

#include <gtest/gtest.h>

#include "scoped_environment.h"
#include "scratch_folder.h"
#include "vexel/system/Process.h"

namespace vexel::platform {
namespace {
using testing::ScopedEnvironment;

using Maybe = std::optional<ProxyAddress>;

TEST(ParseHostAndPort, AcceptsOnlyAHostAndAPortInRange) {
    const std::pair<const char*, Maybe> cases[] = {
        {"proxy.example:8080", ProxyAddress{"proxy.example", 8080}},
        {"10.0.0.1:3128", ProxyAddress{"10.0.0.1", 3128}},
        {"[2001:db8::1]:443", ProxyAddress{"2001:db8::1", 443}},
        {"host:1", ProxyAddress{"host", 1}},
        {"host:65535", ProxyAddress{"host", 65535}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:99999999999", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:80a", std::nullopt},
        {"host:", std::nullopt},
        {"host", std::nullopt},
        {":8080", std::nullopt},
        {"2001:db8::1:443", std::nullopt},
        {"[2001:db8::1]", std::nullopt},
        {"[not-v6]:80", std::nullopt},
        {"bad host:80", std::nullopt},
        {"host/path:80", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseHostAndPort(text), expected) << text;
}

TEST(ParseProxyUrl, NeedsTheHttpScheme) {
    const std::pair<const char*, Maybe> cases[] = {
        {"http://proxy.example:3128", ProxyAddress{"proxy.example", 3128}},
        {"http://proxy.example:3128/", ProxyAddress{"proxy.example", 3128}},
        {"HTTP://proxy.example:3128", ProxyAddress{"proxy.example", 3128}},
        {"http://user:secret@proxy.example:3128/", ProxyAddress{"proxy.example", 3128}},
        {"http://[::1]:8080", ProxyAddress{"::1", 8080}},
        {"proxy.example:3128", std::nullopt},
        {"socks5://proxy.example:1080", std::nullopt},
        {"https://proxy.example:3128", std::nullopt},
        {"http://proxy.example", std::nullopt},
        {"http://proxy.example:3128/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseProxyUrl(text), expected) << text;
}

TEST(FormatHostAndPort, BracketsIPv6) {
    EXPECT_EQ(FormatHostAndPort({"proxy.example", 3128}), "proxy.example:3128");
    EXPECT_EQ(FormatHostAndPort({"2001:db8::1", 443}), "[2001:db8::1]:443");
}

class SystemProxyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            env_.Unset(name);
        // gsettings keeps its values in a key file under this folder.
        env_.Set("GSETTINGS_BACKEND", "keyfile");
        env_.Set("XDG_CONFIG_HOME", config_.path().string());
    }
    void Gsettings(const std::string& schema, const std::string& key, const std::string& value) {
        ASSERT_TRUE(RunProcessAndWait("/usr/bin/gsettings", {"set", schema, key, value},
                                      config_.path(), [] {}));
    }
    ScopedEnvironment env_;
    testing::ScratchFolder config_;
};

TEST_F(SystemProxyTest, EnvironmentPerProtocol) {
    env_.Set("http_proxy", "http://a.example:3128/");
    env_.Set("HTTPS_PROXY", "http://b.example:443");
    EXPECT_EQ(SystemProxyFor("http"), (ProxyAddress{"a.example", 3128}));
    EXPECT_EQ(SystemProxyFor("https"), (ProxyAddress{"b.example", 443}));
    env_.Set("https_proxy", "b.example:443");  // no scheme: no proxy, and no fallback
    EXPECT_EQ(EnvironmentProxy("https"), std::nullopt);
}

TEST_F(SystemProxyTest, DesktopSettingWhenManual) {
    EXPECT_EQ(SystemProxyFor("http"), std::nullopt);
    Gsettings("org.gnome.system.proxy.http", "host", "desk.example");
    Gsettings("org.gnome.system.proxy.http", "port", "8080");
    Gsettings("org.gnome.system.proxy.https", "host", "2001:db8::5");
    Gsettings("org.gnome.system.proxy.https", "port", "443");
    EXPECT_EQ(DesktopProxy("http"), std::nullopt);  // mode still "none"
    Gsettings("org.gnome.system.proxy", "mode", "manual");
    EXPECT_EQ(SystemProxyFor("http"), (ProxyAddress{"desk.example", 8080}));
    EXPECT_EQ(SystemProxyFor("https"), (ProxyAddress{"2001:db8::5", 443}));
    EXPECT_EQ(SystemProxyFor("ftp"), std::nullopt);

    env_.Set("http_proxy", "http://env.example:3128");
    EXPECT_EQ(SystemProxyFor("http"), (ProxyAddress{"env.example", 3128}));

    Gsettings("org.gnome.system.proxy.https", "host", "bad host");
    EXPECT_EQ(DesktopProxy("https"), std::nullopt);
    Gsettings("org.gnome.system.proxy", "mode", "auto");
    EXPECT_EQ(DesktopProxy("http"), std::nullopt);
}

}  // namespace
}  // namespace vexel::platform
