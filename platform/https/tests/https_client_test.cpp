/*
 * Runs Download against real servers on the loopback address and checks both the result and the
 * files left on disk. The servers and their folder are made once for the suite, while each test
 * gets its own scratch folder. Request builds a download that trusts the test root and writes to
 * file.bin there; tests then alter what they need. The proxy log is shared by the whole suite, so
 * a test that reads it clears it first.
 */
#include "vexel/https/HttpsClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "scoped_environment.h"
#include "scratch_folder.h"
#include "test_servers.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;
using testing::PatternBytes;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::TestServers;

// Binary mode and a whole-buffer copy keep each byte of the pattern bodies, zeros included.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

int ClosedPort() {
    // A port nobody listens on: the servers' own ports are taken, 1 needs root to listen on.
    return 1;
}

// Servers are shared because starting them means making certificates and launching a process.
// Tests must therefore not rely on server state left by another test.
class HttpsClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        serverFolder_ = std::make_unique<ScratchFolder>();
        fs::create_directories(serverFolder_->path() / "site");
        servers_ = std::make_unique<TestServers>(serverFolder_->path(),
                                                 serverFolder_->path() / "site");
    }
    static void TearDownTestSuite() {
        // The servers go first, since their certificates and proxy log lie in the folder deleted
        // next.
        servers_.reset();
        serverFolder_.reset();
    }

    // The cap, timeouts and redirection limit keep the request's defaults, so tests that do not
    // set them check those defaults too.
    DownloadRequest Request(std::string url) const {
        DownloadRequest r;
        r.url = std::move(url);
        r.destination = work_ / "file.bin";
        r.userAgent = "DecoderVexel/test";
        r.trustedRoots = servers_->caFile();
        return r;
    }

    static std::unique_ptr<ScratchFolder> serverFolder_;
    static std::unique_ptr<TestServers> servers_;
    ScratchFolder scratch_;
    // Initialised from scratch_, which therefore has to be declared before it.
    fs::path work_ = scratch_.path();
};

std::unique_ptr<ScratchFolder> HttpsClientTest::serverFolder_;
std::unique_ptr<TestServers> HttpsClientTest::servers_;

// Every server case: what comes back and what is left in the destination's folder.
TEST_F(HttpsClientTest, ServerCases) {
    const TestServers& s = *servers_;
    // One row of the table: the address, the expected result and the expected file. The last two
    // members have defaults, so a row names them only when it needs a small cap or a short
    // timeout.
    struct Case {
        const char* name;
        std::string url;
        DownloadOutcome outcome;
        long status;
        int errorCode;
        std::string body;  // the destination's content afterwards; "" for no file
        std::uint64_t maxBytes = kDefaultDownloadCap;
        std::chrono::milliseconds socketTimeout{60000};
    };
    // The literal error codes are curl's own: 1 for a scheme not allowed, 7 for no connection, 18
    // for a body cut short, 28 for a timeout, 47 for too many redirections and 60 for a
    // certificate that failed its check. A failed redirection keeps the 302 as its status, while a
    // failure before any response leaves 0. The rows with 5 and 6 redirections fix the default
    // limit at 5, and those with 4096 and 5000 bytes show that the cap itself is still allowed.
    const Case cases[] = {
        {"200 with a body", s.Url("/bytes/300000"), DownloadOutcome::Ok, 200, 0,
         PatternBytes(300000)},
        {"200 over plain http", s.HttpUrl("/bytes/1000"), DownloadOutcome::Ok, 200, 0,
         PatternBytes(1000)},
        {"404", s.Url("/status/404"), DownloadOutcome::HttpStatus, 404, 0, ""},
        {"500", s.Url("/status/500"), DownloadOutcome::HttpStatus, 500, 0, ""},
        {"5 redirections", s.Url("/redirect/5"), DownloadOutcome::Ok, 200, 0, "arrived"},
        {"6 redirections", s.Url("/redirect/6"), DownloadOutcome::TransportFailure, 302, 47, ""},
        {"redirect from https to http", s.Url("/redirect-to?" + s.HttpUrl("/redirect/0")),
         DownloadOutcome::Ok, 200, 0, "arrived"},
        {"redirect to ftp:", s.Url("/redirect-to?ftp://127.0.0.1/x"),
         DownloadOutcome::TransportFailure, 302, 1, ""},
        {"redirect to file:", s.Url("/redirect-to?file:///etc/passwd"),
         DownloadOutcome::TransportFailure, 302, 1, ""},
        {"file: as the address", "file:///etc/passwd", DownloadOutcome::TransportFailure, 0, 1,
         ""},
        {"wrong host name", s.Url("/bytes/10", s.wrongHostPort),
         DownloadOutcome::TransportFailure, 0, 60, ""},
        {"untrusted certificate", s.Url("/bytes/10", s.untrustedPort),
         DownloadOutcome::TransportFailure, 0, 60, ""},
        {"announced body over the cap", s.Url("/bytes/5000"), DownloadOutcome::TooLarge, 200,
         DownloadCapErrorCode(), "", 4096},
        {"unannounced body over the cap", s.Url("/unsized/5000"), DownloadOutcome::TooLarge,
         200, DownloadCapErrorCode(), "", 4096},
        {"body exactly at the cap", s.Url("/unsized/4096"), DownloadOutcome::Ok, 200, 0,
         PatternBytes(4096), 4096},
        {"slow server", s.Url("/slow"), DownloadOutcome::TransportFailure, 200, 28, "",
         kDefaultDownloadCap, std::chrono::milliseconds(2000)},
        {"server closing mid-body", s.Url("/truncated"), DownloadOutcome::TransportFailure, 200,
         18, ""},
        {"connection refused", "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
         DownloadOutcome::TransportFailure, 0, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so a file left by one cannot hide or fake the result of
        // the next.
        ScratchFolder folder;
        DownloadRequest r = Request(c.url);
        r.destination = folder / "file.bin";
        r.maxBytes = c.maxBytes;
        r.socketTimeout = c.socketTimeout;
        const DownloadResult result = Download(r);
        EXPECT_EQ(result.outcome, c.outcome) << result.errorText;
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errorCode, c.errorCode) << result.errorText;
        // An empty folder proves more than a missing destination: the temporary file is gone too.
        if (c.body.empty()) {
            EXPECT_TRUE(FilesIn(folder.path()).empty());
        } else {
            EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"file.bin"});
            // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands
            // of bytes.
            EXPECT_TRUE(ReadFile(r.destination) == c.body);
        }
    }
}

// Three downloads go to the same existing file: an empty 200 and a 404 must leave "earlier" in
// place, and only the 200 with a body replaces it. The last check shows that no temporary file
// stays behind.
TEST_F(HttpsClientTest, ReplacesAnExistingFileOnlyWithABody) {
    { std::ofstream(work_ / "file.bin") << "earlier"; }
    EXPECT_EQ(Download(Request(servers_->Url("/empty"))).outcome, DownloadOutcome::Ok);
    EXPECT_EQ(ReadFile(work_ / "file.bin"), "earlier");

    EXPECT_EQ(Download(Request(servers_->Url("/status/404"))).outcome,
              DownloadOutcome::HttpStatus);
    EXPECT_EQ(ReadFile(work_ / "file.bin"), "earlier");

    EXPECT_EQ(Download(Request(servers_->Url("/redirect/0"))).outcome, DownloadOutcome::Ok);
    EXPECT_EQ(ReadFile(work_ / "file.bin"), "arrived");
    EXPECT_EQ(FilesIn(work_), std::vector<std::string>{"file.bin"});
}

// The server answers with the agent it was sent, so the downloaded file shows what went over the
// wire.
TEST_F(HttpsClientTest, SendsItsUserAgent) {
    DownloadRequest r = Request(servers_->Url("/agent"));
    r.userAgent = "DecoderVexel/4.4.0.10";
    ASSERT_EQ(Download(r).outcome, DownloadOutcome::Ok);
    EXPECT_EQ(ReadFile(r.destination), "DecoderVexel/4.4.0.10");
}

// The number of calls depends on timing, so only their presence is checked.
TEST_F(HttpsClientTest, CallsBackWhileItWaits) {
    DownloadRequest r = Request(servers_->Url("/bytes/300000"));
    int waits = 0;
    r.whileWaiting = [&waits] { ++waits; };
    EXPECT_EQ(Download(r).outcome, DownloadOutcome::Ok);
    EXPECT_GT(waits, 0);
}

// The second download starts from the first one's onData, in the middle of the transfer and on the
// same thread, which makes the overlap certain without any timing.
TEST_F(HttpsClientTest, SecondDownloadDuringOneIsRefused) {
    DownloadRequest r = Request(servers_->Url("/bytes/2000000"));
    std::vector<DownloadOutcome> inner;
    r.onData = [&] {
        // onData runs for each block, so only the first call tries the second download.
        if (!inner.empty()) return;
        DownloadRequest second = Request(servers_->Url("/bytes/10"));
        second.destination = work_ / "second.bin";
        inner.push_back(Download(second).outcome);
    };
    const DownloadResult outer = Download(r);
    EXPECT_EQ(outer.outcome, DownloadOutcome::Ok);
    EXPECT_EQ(inner, std::vector<DownloadOutcome>{DownloadOutcome::Busy});
    // The refused call must not even leave a temporary file, and the outer body must arrive
    // complete.
    EXPECT_EQ(FilesIn(work_), std::vector<std::string>{"file.bin"});
    EXPECT_TRUE(ReadFile(r.destination) == PatternBytes(2000000));
}

TEST_F(HttpsClientTest, ProxyCredentialsOnlyWithAUserName) {
    // An https address goes through the proxy as a tunnel, so the log shows a CONNECT with host
    // and port rather than the path.
    const std::string connect =
        "CONNECT 127.0.0.1:" + std::to_string(servers_->httpsPort) + " HTTP/1.1";
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        std::string logged;
    };
    const Case cases[] = {
        {"user and password", "tester", "s3cret", connect + "\tBasic dGVzdGVyOnMzY3JldA=="},
        {"empty user, password set", "", "s3cret", connect + "\t-"},
        {"nothing set", "", "", connect + "\t-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one line, so those of earlier cases have to go.
        servers_->ClearProxyLog();
        HttpProxy proxy{"127.0.0.1", servers_->proxyPort, c.user, c.password};
        DownloadRequest r = Request(servers_->Url("/bytes/1000"));
        r.proxy = &proxy;
        EXPECT_EQ(Download(r).outcome, DownloadOutcome::Ok);
        EXPECT_EQ(servers_->ProxyLog(), std::vector<std::string>{c.logged});
    }
}

// Points the proxy variables at the real test proxy, so a download that obeyed them would succeed
// and show up only in its log. Both schemes are tried because curl picks the variable by scheme.
TEST_F(HttpsClientTest, WithoutAProxyTheEnvironmentsProxiesAreIgnored) {
    servers_->ClearProxyLog();
    ScopedEnvironment env;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(servers_->proxyPort);
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        env.Set(name, proxy);
    env.Unset("no_proxy");
    env.Unset("NO_PROXY");
    EXPECT_EQ(Download(Request(servers_->Url("/bytes/10"))).outcome, DownloadOutcome::Ok);
    EXPECT_EQ(Download(Request(servers_->HttpUrl("/bytes/10"))).outcome, DownloadOutcome::Ok);
    EXPECT_TRUE(servers_->ProxyLog().empty());
}

// The folder does not exist, so creating the temporary file fails before any connection is made.
// The last check shows that Download does not create the folder either.
TEST_F(HttpsClientTest, UnwritableFolderIsAFileFailure) {
    DownloadRequest r = Request(servers_->Url("/bytes/10"));
    r.destination = work_ / "missing-folder" / "file.bin";
    EXPECT_EQ(Download(r).outcome, DownloadOutcome::FileFailure);
    EXPECT_TRUE(FilesIn(work_).empty());
}

}  // namespace
}  // namespace vexel::platform
