/*
 * Runs real downloads against test servers and judges them by the returned result, the boxes
 * recorded by the view, the files left in the work folder and the text of the log. The servers
 * start once for the whole suite, while the scratch folder, settings, limits and view are new for
 * each test. A test changes these members first and then calls Get, which passes them on as they
 * are at that moment. The last test needs no server and checks how an address is masked for the
 * log.
 */
#include "Download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "LogUtil.h"
#include "RecordingMainView.h"
#include "Settings.h"
#include "scratch_folder.h"
#include "test_servers.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using platform::testing::PatternBytes;
using platform::testing::ScratchFolder;
using platform::testing::TestServers;
using testing::RecordingMainView;

// Binary mode keeps the bytes unchanged for the comparison with PatternBytes. A file that cannot
// be opened reads as an empty string, so an empty result does not prove that the file exists.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted because directory_iterator promises no order. A missing folder throws instead of giving
// an empty list.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The static members are shared by the tests of the suite, so what a test leaves in the servers,
// such as the proxy log, is still there for the next one.
class DownloadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder must exist first, since the servers are given its path.
        serverFolder_ = std::make_unique<ScratchFolder>();
        servers_ = std::make_unique<TestServers>(serverFolder_->path(), serverFolder_->path());
    }
    static void TearDownTestSuite() {
        // Reverse of the set-up: the servers go before the folder they were given.
        servers_.reset();
        serverFolder_.reset();
    }
    void SetUp() override {
        // A folder of its own, apart from the logs, so that FilesIn sees only what a download left
        // there.
        fs::create_directories(scratch_ / "work");
        SetLogPath(scratch_ / "logs");
        InitLog();
        // Makes the test servers' certificates acceptable; without it the successful cases would
        // fail on the certificate check.
        limits_.trustedRoots = servers_->caFile();
    }

    bool Get(const std::string& url) {
        return DownloadSecureBlackBox(url, destination_, settings_, view_, limits_);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : view_.boxes) texts.push_back(box.text);
        return texts;
    }

    static std::unique_ptr<ScratchFolder> serverFolder_;
    static std::unique_ptr<TestServers> servers_;
    ScratchFolder scratch_;
    // Uses scratch_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    fs::path destination_ = scratch_ / "work" / "file.xsl";
    Settings settings_;
    DownloadLimits limits_;
    RecordingMainView view_;
};

std::unique_ptr<ScratchFolder> DownloadTest::serverFolder_;
std::unique_ptr<TestServers> DownloadTest::servers_;

// Each server case with a file of the destination's name already there: true only for 200,
// the file replaced by a body and kept without one; after false the message box names the
// failure and the file is gone, and nothing else is ever left in the folder.
TEST_F(DownloadTest, ServerCasesResultsAndMessages) {
    const TestServers& s = *servers_;
    // Nothing is expected to listen on port 1, so the connection is refused at once.
    const std::string refused = "https://127.0.0.1:1/x.xsl";
    struct Case {
        const char* name;
        std::string url;
        bool result;
        std::string content;  // the file afterwards when true
        std::string box;      // the message when false
        // The defaults let a row leave out both limits; only the rows for the cap and the slow
        // server give their own.
        std::uint64_t maxBytes = kDownloadCap;
        std::chrono::milliseconds socketTimeout{60000};
    };
    // The code in the box tells the failures apart. 5 redirections arrive and 6 give code 47,
    // which fixes the limit at 5; 3000 bytes against a cap of 2048 give 63; a wait longer than
    // 2000 ms gives 28. Only the refused connection ends in "Remote : 0".
    const Case cases[] = {
        {"200", s.Url("/bytes/70000"), true, PatternBytes(70000), ""},
        {"200 without a body", s.Url("/empty"), true, "earlier", ""},
        {"404", s.Url("/status/404"), false, "",
         "Errore connessione:\r\n ErrCode = 404\r\n URL = " + s.Url("/status/404")},
        {"500", s.Url("/status/500"), false, "",
         "Errore connessione:\r\n ErrCode = 500\r\n URL = " + s.Url("/status/500")},
        {"5 redirections", s.Url("/redirect/5"), true, "arrived", ""},
        {"6 redirections", s.Url("/redirect/6"), false, "", "Error code : 47 Fatal : -1 Remote : -1"},
        {"redirect to ftp:", s.Url("/redirect-to?ftp://127.0.0.1/x"), false, "",
         "Error code : 1 Fatal : -1 Remote : -1"},
        {"redirect to file:", s.Url("/redirect-to?file:///etc/passwd"), false, "",
         "Error code : 1 Fatal : -1 Remote : -1"},
        {"wrong host name", s.Url("/bytes/10", s.wrongHostPort), false, "",
         "Error code : 60 Fatal : -1 Remote : -1"},
        {"untrusted certificate", s.Url("/bytes/10", s.untrustedPort), false, "",
         "Error code : 60 Fatal : -1 Remote : -1"},
        {"body over the cap", s.Url("/unsized/3000"), false, "",
         "Error code : 63 Fatal : -1 Remote : -1", 2048},
        {"slow server", s.Url("/slow"), false, "", "Error code : 28 Fatal : -1 Remote : -1",
         kDownloadCap, std::chrono::milliseconds(2000)},
        {"server closing mid-body", s.Url("/truncated"), false, "",
         "Error code : 18 Fatal : -1 Remote : -1"},
        {"connection refused", refused, false, "", "Error code : 7 Fatal : -1 Remote : 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view lives through all the rows, so the box of an earlier failure would otherwise be
        // counted again.
        view_.boxes.clear();
        { std::ofstream(destination_) << "earlier"; }
        // Set for each row, so that the cap of 2048 does not carry over to the row after it.
        limits_.maxBytes = c.maxBytes;
        limits_.socketTimeout = c.socketTimeout;
        EXPECT_EQ(Get(c.url), c.result);
        if (c.result) {
            EXPECT_TRUE(BoxTexts().empty());
            // Compared inside EXPECT_TRUE, so a mismatch reports false instead of printing 70000
            // bytes.
            EXPECT_TRUE(ReadFile(destination_) == c.content);
            EXPECT_EQ(FilesIn(scratch_ / "work"), std::vector<std::string>{"file.xsl"});
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
            // Stops the test before boxes[0] could read past the end of an empty list.
            ASSERT_EQ(view_.boxes.size(), 1u);
            EXPECT_EQ(view_.boxes[0].icon, BoxIcon::Error);
            EXPECT_TRUE(FilesIn(scratch_ / "work").empty());
        }
    }
}

// Plays a second download that starts from inside the first one's ProcessMessages. The inner call
// must return false with a warning while the outer one still completes.
TEST_F(DownloadTest, WindowStaysLiveAndASecondDownloadIsRefused) {
    std::vector<bool> inner;
    view_.onProcessMessages = [&] {
        // Once the inner call has returned, inner is filled and later pumps do nothing, so a
        // single warning is expected.
        if (inner.empty())
            inner.push_back(DownloadSecureBlackBox(servers_->Url("/bytes/10"),
                                                   scratch_ / "work" / "other.xsl", settings_,
                                                   view_, limits_));
    };
    // 3000000 bytes are enough to expect more than one pump of the messages during the transfer.
    EXPECT_TRUE(Get(servers_->Url("/bytes/3000000")));
    EXPECT_GT(view_.processMessagesCount, 1);
    EXPECT_EQ(inner, std::vector<bool>{false});
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].icon, BoxIcon::Warning);
    // other.xsl is missing from the list: the refused download must not create its file.
    EXPECT_EQ(FilesIn(scratch_ / "work"), std::vector<std::string>{"file.xsl"});
    EXPECT_TRUE(ReadFile(destination_) == PatternBytes(3000000));
}

TEST_F(DownloadTest, SendsTheProgramsUserAgent) {
    // The body is compared with the user agent below, which makes no sense if the download failed.
    ASSERT_TRUE(Get(servers_->Url("/agent")));
    EXPECT_EQ(ReadFile(destination_), DownloadUserAgent());
    EXPECT_TRUE(DownloadUserAgent().starts_with("DecoderVexel/"));
}

TEST_F(DownloadTest, ProxyFromTheSettingsAndItsPasswordNeverLogged) {
    const TestServers& s = *servers_;
    const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(s.httpsPort) + " HTTP/1.1";
    // The servers are shared by the suite, so lines from earlier tests have to go before the log
    // is compared as a whole.
    s.ClearProxyLog();
    settings_.Proxy = true;
    settings_.ProxyIP = "127.0.0.1";
    settings_.ProxyPort = s.proxyPort;
    settings_.ProxyLogin = "tester";
    settings_.ProxyPassword = "s3cret";
    EXPECT_TRUE(Get(s.Url("/bytes/100")));
    // The password stays set. The "-" in the second log line shows that an empty login alone is
    // enough to send no credentials.
    settings_.ProxyLogin = "";
    EXPECT_TRUE(Get(s.Url("/bytes/100")));
    // Switched off after downloads through it: the next one goes direct.
    settings_.Proxy = false;
    EXPECT_TRUE(Get(s.Url("/bytes/100")));
    // Three downloads but two lines: the third, with the proxy off, must not show up in the
    // proxy's log.
    EXPECT_EQ(s.ProxyLog(), (std::vector<std::string>{connect + "\tBasic dGVzdGVyOnMzY3JldA==",
                                                      connect + "\t-"}));
    const std::string log = ReadFile(LogDir() / "LOG.LOG");
    // Checked first, because the search for the password would also find nothing in an empty or
    // missing log.
    EXPECT_NE(log.find("DownloadSecureBlackBox"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// Only an @ in the host part marks credentials; the one in the path a@b stays, and text that is no
// address comes back unchanged.
TEST(AddressForLog, HidesCredentials) {
    EXPECT_EQ(AddressForLog("https://user:pw@host.example/a@b"), "https://***@host.example/a@b");
    EXPECT_EQ(AddressForLog("https://host.example/a@b"), "https://host.example/a@b");
    EXPECT_EQ(AddressForLog("not an address"), "not an address");
}

}  // namespace
}  // namespace vexel::shell
