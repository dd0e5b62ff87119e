#include "vexel/system/ReachabilityCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "scratch_folder.h"
#include "test_servers.h"
#include "vexel/system/ConnectionCheck.h"

namespace vexel::platform {
namespace {
using namespace std::chrono_literals;

// Waits (bounded) until the flags say no check is running.
void WaitUntilIdle(const ReachabilityFlags& flags) {
    for (int i = 0; i < 2000 && flags.running.load(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(flags.running.load());
}

TEST(AskReachability, TakesTheAnswerOfAQuickCheck) {
    for (bool answer : {true, false}) {
        ReachabilityFlags flags;
        EXPECT_EQ(AskReachability(flags, [answer] { return answer; }, 10s), answer);
        WaitUntilIdle(flags);
        EXPECT_TRUE(flags.done.load());
    }
}

TEST(AskReachability, ALateCheckAnswersNoAndBlocksNewChecksUntilItEnds) {
    ReachabilityFlags flags;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<int>>(0);
    auto slowProbe = [release, started] {
        ++*started;
        while (!release->load()) std::this_thread::sleep_for(1ms);
        return true;
    };
    EXPECT_FALSE(AskReachability(flags, slowProbe, 500ms));
    EXPECT_TRUE(flags.running.load());
    EXPECT_FALSE(AskReachability(flags, slowProbe, 500ms));
    EXPECT_EQ(started->load(), 1);

    release->store(true);
    WaitUntilIdle(flags);
    // The late answer is kept in the flags but was not given to either caller; the next
    // question starts a new check.
    EXPECT_TRUE(AskReachability(flags, slowProbe, 10s));
    EXPECT_EQ(started->load(), 2);
    WaitUntilIdle(flags);
}

TEST(AskReachability, AProbeThatThrowsAnswersNo) {
    ReachabilityFlags flags;
    EXPECT_FALSE(AskReachability(flags, []() -> bool { throw std::runtime_error("x"); }, 10s));
    WaitUntilIdle(flags);
}

// A listening socket on 127.0.0.1 and a free port.
class Listener {
  public:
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
    ~Listener() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(CanConnectTo, OpensTheConnectionOnlyWhereSomeoneListens) {
    Listener listener;
    const std::string port = std::to_string(listener.port());
    EXPECT_TRUE(CanConnectTo("http://127.0.0.1:" + port + "/DecoderVexel", nullptr, 5s));
    // No TLS handshake: a listener that never answers still counts.
    EXPECT_TRUE(CanConnectTo("https://127.0.0.1:" + port + "/DecoderVexel", nullptr, 5s));
    EXPECT_FALSE(CanConnectTo("ftp://127.0.0.1:" + port + "/", nullptr, 5s));
    EXPECT_FALSE(CanConnectTo("not an address", nullptr, 5s));
    listener.Close();
    EXPECT_FALSE(CanConnectTo("http://127.0.0.1:" + port + "/DecoderVexel", nullptr, 5s));
}

TEST(CanConnectTo, GoesThroughTheProxyWhenGiven) {
    testing::ScratchFolder folder;
    testing::TestServers servers(folder.path(), folder.path());
    CheckProxy proxy{"127.0.0.1", servers.proxyPort, "tester", "s3cret"};
    EXPECT_TRUE(CanConnectTo(servers.Url("/DecoderVexel"), &proxy, 5s));
    ASSERT_EQ(servers.ProxyLog().size(), 1u);
    EXPECT_EQ(servers.ProxyLog()[0], "CONNECT 127.0.0.1:" + std::to_string(servers.httpsPort) +
                                         " HTTP/1.1\tBasic dGVzdGVyOnMzY3JldA==");
    // The proxy tunnels only to loopback and refuses this one.
    EXPECT_FALSE(CanConnectTo("https://192.0.2.1:443/", &proxy, 5s));
}

}  // namespace
}  // namespace vexel::platform
