// The CA-list update of the shell with the payload layer's own checks, against lists fetched
// from a loopback HTTPS server.
#include <gtest/gtest.h>

#include <memory>

#include "CAListChecks.h"
#include "Download.h"
#include "EnvelopePki.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "Settings.h"
#include "UpdateCheck.h"
#include "test_servers.h"
#include "vexel/IniDocument.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchFolder;
using platform::testing::TestServers;
using shell::testing::RecordingMainView;
using testing::PkiFile;
using testing::ReadFile;

// One HTTPS server and its folder serve the whole suite, while each test gets a fresh work folder,
// settings file, recording view and environment. The environment carries the payload's own checks
// and a real download, so a test only has to place files on the site and call the update.
class CAListUpdate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder comes first, since both the site tree and the server are set up on paths
        // inside it.
        serverFolder_ = std::make_unique<ScratchFolder>();
        fs::create_directories(serverFolder_->path() / "site" / "DecoderVexel" / "xsl");
        servers_ = std::make_unique<TestServers>(serverFolder_->path(),
                                                 serverFolder_->path() / "site");
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of the set-up, so the server goes before the folder whose
        // paths it was given.
        servers_.reset();
        serverFolder_.reset();
    }

    void SetUp() override {
        settings.XSLDirPath = folder.work();
        settings.CertDirPath = folder.root() / "certificati";
        fs::create_directories(settings.CertDirPath);
        // Both counters start at 2, so an offer of 3 is newer, and a 2 found afterwards shows that
        // no update was recorded.
        testing::WriteFile(settingsFile, "[Aggiornamenti]\nLastFQA=2\nLastFEA=2\n");
        env.productFolder = servers_->Url("/site/DecoderVexel");
        env.internetAvailable = [] { return true; };
        env.openAddress = [](std::string_view) { return false; };
        // Each check is bound to its own pin. Swapping pins.qualified and pins.advanced would make
        // both good lists fail.
        env.checks.checkPKCS7 = [this](const fs::path& l) {
            return CheckCAFilePKCS7(view, l, pins.qualified);
        };
        env.checks.checkCAdES = [this](const fs::path& l) {
            return CheckCAFileCAdES(view, l, pins.advanced);
        };
        // The download really goes over TLS to the loopback server, so that server's own CA file
        // has to be given as the root for it.
        view.downloader = [this](std::string_view url, const fs::path& destination) {
            shell::DownloadLimits limits;
            limits.trustedRoots = servers_->caFile();
            return shell::DownloadSecureBlackBox(url, destination, settings, view, limits);
        };
    }

    static fs::path SiteFile(const std::string& name) {
        return serverFolder_->path() / "site" / "DecoderVexel" / "xsl" / name;
    }
    // A missing key reads as -1, which no case expects, so a lost entry cannot pass for an
    // unchanged counter.
    int Counter(const char* key) const {
        return platform::ReadInteger(platform::IniDocument::Load(settingsFile), "Aggiornamenti",
                                     key, -1);
    }

    static std::unique_ptr<ScratchFolder> serverFolder_;
    static std::unique_ptr<TestServers> servers_;
    testing::PayloadWorkFolder folder;
    // Members are initialised in the order of declaration: this path reads folder, and env is
    // built from view, settings and this path, so those must stay above env.
    fs::path settingsFile = folder.root() / "DecoderVexel.ini";
    RecordingMainView view;
    shell::Settings settings;
    shell::UpdateEnvironment env{view, settings, settingsFile, {}};
    CaListPins pins = testing::TestPkiPins();
};

std::unique_ptr<ScratchFolder> CAListUpdate::serverFolder_;
std::unique_ptr<TestServers> CAListUpdate::servers_;

TEST_F(CAListUpdate, EachListIsInstalledOnlyAfterItsOwnCheck) {
    const std::string fqa(shell::kQualifiedCAList), fea(shell::kAdvancedCAList);
    struct Case {
        const char* name;
        std::string line;
        std::string fixture;  // what the site serves as the list
        bool installed;
        int lastFQA;
        int lastFEA;
        std::vector<std::string> boxes;
        bool signerRefused;  // the check's Message Log line about the new list
    };
    const std::string verified = "CA file verified and updated!";
    const std::string failed = "Error 15: CA file verification failed!";
    // A refusal shows in one of two ways. Altered content gives the Error 15 box and an empty log,
    // while a wrong signer gives no box but one log line. In the last row the envelope is a good
    // one, refused because its signer is not the advanced list's.
    const Case cases[] = {
        {"qualified list", "FQA|3| ", "fqa.p7m", true, 3, 2, {verified}, false},
        {"qualified list signed by another certificate", "FQA|3| ", "fqa-resigned.p7m", false, 2,
         2, {}, true},
        {"tampered qualified list", "FQA|3| ", "fqa-tampered.p7m", false, 2, 2, {failed}, false},
        {"advanced list", "FEA|3| ", "fea.p7m", true, 2, 3, {verified}, false},
        {"advanced list signed by another certificate", "FEA|3| ", "fea-resigned.p7m", false, 2,
         2, {}, true},
        {"qualified list offered as the advanced one", "FEA|3| ", "fqa.p7m", false, 2, 2, {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and counters start over for each row. Otherwise the 3 that the first row leaves
        // in LastFQA would break the 2 expected by the second.
        fs::remove_all(settings.CertDirPath);
        fs::create_directories(settings.CertDirPath);
        testing::WriteFile(settingsFile, "[Aggiornamenti]\nLastFQA=2\nLastFEA=2\n");
        // The served name follows the offer line, not the fixture, so the last row puts fqa.p7m on
        // the site under the advanced list's name.
        const std::string local = c.line.starts_with("FEA") ? fea : fqa;
        fs::copy_file(PkiFile(c.fixture), SiteFile(local), fs::copy_options::overwrite_existing);
        testing::WriteFile(serverFolder_->path() / "site" / "DecoderVexel" /
                               "new_software_list.txt",
                           c.line + "\n");
        view.boxes.clear();
        view.messageLog.clear();
        // The return value is the same for an installed and a refused list, so the outcome is read
        // from counters, boxes, log and folder.
        EXPECT_EQ(shell::CheckSoftwareUpdate(env, "DecoderVexel", "4.4.0.9", false),
                  shell::kUpdateNothingDecided);
        EXPECT_EQ(Counter("LastFQA"), c.lastFQA);
        EXPECT_EQ(Counter("LastFEA"), c.lastFEA);
        std::vector<std::string> boxes;
        for (const auto& b : view.boxes) boxes.push_back(b.text);
        EXPECT_EQ(boxes, c.boxes);
        if (c.signerRefused) {
            ASSERT_EQ(view.messageLog.size(), 1u);
            // The path in the message shows that the check runs on a copy with the prefix New,
            // before the list gets its final name.
            EXPECT_EQ(view.messageLog[0].text,
                      "Checking Certification Authority's file: " +
                          (settings.CertDirPath / ("New" + local)).string() +
                          " : Warning 0: Certificate is not valid!");
        } else {
            EXPECT_TRUE(view.messageLog.empty());
        }
        const fs::path installed = settings.CertDirPath / local;
        if (c.installed) {
            // The envelope is kept byte for byte as served, and the PEM file made from it must
            // equal the bundle that was signed.
            EXPECT_EQ(ReadFile(installed), ReadFile(PkiFile(c.fixture)));
            EXPECT_EQ(ReadFile(CaListPemFile(installed)), ReadFile(testing::TestPkiBundle()));
        } else {
            // An empty folder means that the copy with the prefix New is gone too, not only that
            // the final name is absent.
            EXPECT_TRUE(fs::is_empty(settings.CertDirPath));
        }
        fs::remove(SiteFile(local));
    }
}

// The advanced list is a CAdES envelope signed under its own pin: the qualified list's check
// can never pass it, so an update that routed it there would never install it.
TEST_F(CAListUpdate, TheQualifiedCheckRefusesTheAdvancedList) {
    const fs::path list = settings.CertDirPath / "NewCA_FEA_IT.pem.p7m";
    fs::copy_file(PkiFile("fea.p7m"), list);
    // Both checks run on the same file, so the refusal here cannot come from a damaged envelope:
    // the check below accepts it.
    EXPECT_FALSE(CheckCAFilePKCS7(view, list, pins.qualified));
    EXPECT_TRUE(CheckCAFileCAdES(view, list, pins.advanced));
}

}  // namespace
}  // namespace vexel::payload
