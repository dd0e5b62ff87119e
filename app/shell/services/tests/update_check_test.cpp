/*
 * Runs the software update check against a local web server, with real downloads and signed lists
 * but without opening a browser. A test writes the list the site serves, queues the user's
 * answers, calls the check and then compares its result code, the boxes shown, the addresses
 * opened, the stored counters and the CA folder. The list is read line by line, and a line may
 * announce a program version, a notice or a new CA list. The servers and signed lists are made
 * once for the suite, while settings, view and site folder are new for each test.
 */
#include "UpdateCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Download.h"
#include "LogUtil.h"
#include "RecordingMainView.h"
#include "Settings.h"
#include "scratch_folder.h"
#include "test_servers.h"
#include "vexel/IniDocument.h"

// POSIX leaves the declaration of this variable to the program; it hands the test's own
// environment to the tools started below.
extern char** environ;

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using platform::testing::ScratchFolder;
using platform::testing::TestServers;
using testing::RecordingMainView;

// Gives an empty string when the file cannot be opened.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to be comparable with an
    // expected list.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a tool without a shell, its messages dropped; its exit status, -1 when it could not run.
int RunTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call. The spawn interface asks
    // for char* but does not change the text.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the error stream is redirected; standard output still goes where the test's does.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists in this case, so there is nothing to wait for.
    if (rc != 0) return -1;
    int status = 0;
    // The wait is repeated when it fails, for instance when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A tool ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The site's lists and their signers, made once for every test here.
struct Lists {
    ScratchFolder folder;
    fs::path operator/(const std::string& name) const { return folder / name; }
};

// Connects the update check to recorded or local replacements for what lies outside it. Downloads
// go to the shared server, opened addresses and signature checks are logged in vectors, and the
// network state is a flag.
class UpdateCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        lists_ = std::make_unique<Lists>();
        // The script fills the folder with the lists and certificates that the tests copy from, so
        // it has to succeed before the servers are set up inside that folder.
        ASSERT_EQ(RunTool({"bash", VEXEL_CA_LISTS_SCRIPT, lists_->folder.path().string()}), 0);
        servers_ = std::make_unique<TestServers>(lists_->folder / "servers",
                                                 lists_->folder / "site");
    }
    static void TearDownTestSuite() {
        // The servers go first because their folders lie inside the one that lists_ removes.
        servers_.reset();
        lists_.reset();
    }

    void SetUp() override {
        SetLogPath(scratch_ / "logs");
        InitLog();
        settings_.XSLDirPath = scratch_ / "xsl";
        settings_.CertDirPath = scratch_ / "cert";
        settings_.Lang = "EN";
        fs::create_directories(settings_.XSLDirPath);
        fs::create_directories(settings_.CertDirPath);
        // The starting point for the counter checks: notices are new from 5 upwards and CA lists
        // from serial 3.
        WriteFile(settingsFile_, "[Messages]\nLastMsg=4\n[Aggiornamenti]\nLastFQA=2\nLastFEA=2\n");
        // Each test has a site folder of its own on the shared server.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        site_ = lists_->folder / "site" / name / "DecoderVexel";
        fs::create_directories(site_ / "xsl");
        env_.productFolder = servers_->Url("/site/" + name + "/DecoderVexel");
        // Reads the flag at the time of the call, so a test can go offline and online again
        // between checks.
        env_.internetAvailable = [this] { return online_; };
        // Returning true makes the check believe that the address was opened, although nothing is
        // started.
        env_.openAddress = [this](std::string_view a) {
            opened_.emplace_back(a);
            return true;
        };
        env_.checks.checkPKCS7 = [this](const fs::path& f) { return StandInCheck("pkcs7", f); };
        env_.checks.checkCAdES = [this](const fs::path& f) { return StandInCheck("cades", f); };
        // The real download routine runs here, with the test servers' CA file as its trusted roots
        // so that their certificates are accepted.
        view_.downloader = [this](std::string_view url, const fs::path& destination) {
            DownloadLimits limits;
            limits.trustedRoots = servers_->caFile();
            return DownloadSecureBlackBox(url, destination, settings_, view_, limits);
        };
    }

    // Stands in for the payload layer's checks: the envelope must verify under the list
    // root, and its content is written beside it without ".p7m".
    bool StandInCheck(const std::string& kind, const fs::path& envelope) {
        // Logged before the verification, so a list that is refused still shows that its check was
        // reached.
        checksRun_.push_back(kind + " " + envelope.filename().string());
        fs::path pem = envelope;
        // Drops only the last extension, so a name ending in .pem.p7m becomes one ending in .pem.
        pem.replace_extension();
        return RunTool({"openssl", "cms", "-verify", "-inform", "DER", "-in", envelope.string(),
                        "-CAfile", (*lists_ / "list-root.pem").string(), "-purpose", "any",
                        "-out", pem.string()}) == 0;
    }

    // Replaces the list this test's site serves; the next check downloads the new text.
    void SiteList(const std::string& text) { WriteFile(site_ / "new_software_list.txt", text); }
    // The served name and the fixture are chosen separately, so a tampered or foreign list can
    // appear under the expected name. Overwriting lets a table of cases reuse one name.
    void SiteFile(const std::string& remote, const std::string& fixture) {
        fs::copy_file(*lists_ / fixture, site_ / "xsl" / remote,
                      fs::copy_options::overwrite_existing);
    }
    // Puts a fixture in place as the list that an earlier update would have left.
    void Installed(std::string_view local, const std::string& fixture) {
        fs::copy_file(*lists_ / fixture, settings_.CertDirPath / std::string(local),
                      fs::copy_options::overwrite_existing);
    }
    bool InstalledIs(std::string_view local, const std::string& fixture) const {
        return ReadFile(settings_.CertDirPath / std::string(local)) == ReadFile(*lists_ / fixture);
    }

    std::uint8_t Check(bool interactive, std::string_view version = "4.4.0.9") {
        return CheckSoftwareUpdate(env_, "DecoderVexel", version, interactive);
    }

    // The fallback of -1 tells a missing key apart from a stored 0.
    int Counter(const char* section, const char* key) const {
        return platform::ReadInteger(platform::IniDocument::Load(settingsFile_), section, key, -1);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : view_.boxes) texts.push_back(box.text);
        return texts;
    }
    // Expected texts come from the view's own message table, so a change of wording there does not
    // break the tests.
    std::string Info(int i) const { return view_.Text(MessageTable::Info, i); }
    std::string Error(int i) const { return view_.Text(MessageTable::Errors, i); }

    static std::unique_ptr<Lists> lists_;
    static std::unique_ptr<TestServers> servers_;
    ScratchFolder scratch_;
    fs::path settingsFile_ = scratch_ / "DecoderVexel.ini";
    fs::path site_;
    Settings settings_;
    RecordingMainView view_;
    // Built from the members above, so it has to stay below them. The check must see later changes
    // to settings_, because tests switch the language after this point.
    UpdateEnvironment env_{view_, settings_, settingsFile_, {}};
    bool online_ = true;
    std::vector<std::string> opened_;
    std::vector<std::string> checksRun_;
};

std::unique_ptr<Lists> UpdateCheckTest::lists_;
std::unique_ptr<TestServers> UpdateCheckTest::servers_;

// Each row is one program line with the user's answers and the expected outcome. An equal or older
// version is mentioned only in an interactive check. A newer one is offered in quiet checks too,
// and lines with a bad version, too few fields or another program's name are passed over.
TEST_F(UpdateCheckTest, ProgramLines) {
    const std::string download = "https://dl.example/setup.exe";
    const std::string page = "https://www.example/news";
    struct Case {
        const char* name;
        std::string line;
        bool interactive;
        std::deque<BoxAnswer> answers;
        std::deque<int> choices;
        std::uint8_t result;
        std::vector<std::string> opened;
        std::vector<std::string> boxes;
        // Defaults to false so that only the rows expecting the three-way choice need to name it.
        bool choiceShown = false;
    };
    const std::string equal = "DecoderVexel|4.4.0.9|" + download + "|" + page;
    const std::string newer = "DecoderVexel|4.4.0.10|" + download + "|" + page;
    // N in the last field means that there is no web page. The offer then becomes a plain yes or
    // no question, since there is no site to choose.
    const std::string newerNoPage = "DecoderVexel|4.4.0.10|" + download + "|N";
    const Case cases[] = {
        {"same version, interactive", equal, true, {BoxAnswer::Ok}, {}, kUpdateUpToDate, {page},
         {Info(12)}},
        {"same version, quiet", equal, false, {}, {}, kUpdateUpToDate, {}, {}},
        {"older version, interactive, no page", "DecoderVexel|4.3.9.99|" + download + "|N", true,
         {BoxAnswer::Ok}, {}, kUpdateUpToDate, {}, {Info(12)}},
        {"newer, download chosen, quiet", newer, false, {}, {kUpdateChoiceDownload},
         kUpdateDownloadStarted, {download}, {}, true},
        {"newer, web site chosen", newer, true, {}, {kUpdateChoiceWebSite},
         kUpdateNothingDecided, {page}, {}, true},
        {"newer, choice closed", newer, false, {}, {kUpdateChoiceCancel}, kUpdateOfferCancelled,
         {}, {}, true},
        {"newer without page, yes", newerNoPage, false, {BoxAnswer::Yes}, {},
         kUpdateDownloadStarted, {download}, {Info(11)}},
        {"newer without page, no", newerNoPage, true, {BoxAnswer::No}, {}, kUpdateNothingDecided,
         {}, {Info(11)}},
        {"version that does not parse", "DecoderVexel|4.4.x.10|" + download + "|" + page, true,
         {}, {}, kUpdateNothingDecided, {}, {}},
        {"version field that overflows", "DecoderVexel|4.99999999999|" + download + "|" + page,
         true, {}, {}, kUpdateNothingDecided, {}, {}},
        {"too few fields", "DecoderVexel|4.4.0.10|" + download, true, {}, {},
         kUpdateNothingDecided, {}, {}},
        {"another program", "OtherProgram|9.0|" + download + "|" + page, true, {}, {},
         kUpdateNothingDecided, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The carriage return must not end up in the last field, or the opened page would differ
        // from the expected address.
        SiteList(c.line + "\r\n");
        // One view serves the whole table, so what the previous row recorded is cleared first.
        view_.boxes.clear();
        view_.calls.clear();
        opened_.clear();
        view_.boxAnswers = c.answers;
        view_.updateChoices = c.choices;
        EXPECT_EQ(Check(c.interactive), c.result);
        EXPECT_EQ(opened_, c.opened);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "AskUpdateChoice"),
                  c.choiceShown ? 1 : 0);
        // The downloaded copy of the list must be gone after the check, whatever its outcome.
        EXPECT_FALSE(fs::exists(settings_.XSLDirPath / "local_swlist.txt"));
    }
}

// Lines are handled in order until a download starts. The first notice is opened, then the
// installer; the FQA line and the second notice come later and must have no effect.
TEST_F(UpdateCheckTest, ADownloadStartedSkipsTheNoticesAndCAListsAfterIt) {
    SiteFile("CA_FQA_IT.pem.p7m", "qualified-v2.p7m");
    SiteList("MSG|EVER|URL|https://notice.example/?id=1\n"
             "DecoderVexel|5.0.0.0|https://dl.example/setup.exe|https://www.example/\n"
             "FQA|3| \nMSG|EVER|URL|https://notice.example/?id=2\n");
    view_.boxAnswers = {BoxAnswer::Yes};
    view_.updateChoices = {kUpdateChoiceDownload};
    EXPECT_EQ(Check(false), kUpdateDownloadStarted);
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://notice.example/?id=1&lng=EN",
                                                 "https://dl.example/setup.exe"}));
    // The CA list was available on the site, so a second entry here would mean that its line had
    // been processed.
    EXPECT_EQ(view_.downloads.size(), 1u);  // the list only
    EXPECT_TRUE(FilesIn(settings_.CertDirPath).empty());
}

// A numbered notice is offered when its number is above LastMsg, here 4. Yes opens it and stores
// the number, while No stores nothing, so it would be offered again. EVER is offered regardless of
// the counter and leaves it alone. Languages other than Italian get a lng parameter, as the EN
// rows show against the IT row.
TEST_F(UpdateCheckTest, Notices) {
    WriteFile(site_ / "notice.html", "<html><body>Notice</body></html>");
    // A notice of the HTTP kind is downloaded and shown from a local file instead of being opened.
    // The download comes before the question, so a missing page gives no question at all.
    const std::string noticePage = env_.productFolder + "/notice.html";
    struct Case {
        const char* name;
        std::string line;
        std::string lang;
        std::deque<BoxAnswer> answers;
        std::vector<std::string> opened;
        std::vector<std::string> shown;
        int lastMsg;
        int questions;
    };
    const Case cases[] = {
        {"numbered, newer, yes, English", "MSG|5|URL|https://n.example/?m=5", "EN",
         {BoxAnswer::Yes}, {"https://n.example/?m=5&lng=EN"}, {}, 5, 1},
        {"numbered, newer, yes, Italian", "MSG|5|URL|https://n.example/?m=5", "IT",
         {BoxAnswer::Yes}, {"https://n.example/?m=5"}, {}, 5, 1},
        {"numbered, newer, no", "MSG|5|URL|https://n.example/?m=5", "EN", {BoxAnswer::No}, {}, {},
         4, 1},
        {"numbered, already seen", "MSG|4|URL|https://n.example/?m=4", "EN", {BoxAnswer::Yes}, {},
         {}, 4, 0},
        {"EVER", "MSG|EVER|URL|https://n.example/?m=e", "EN", {BoxAnswer::Yes},
         {"https://n.example/?m=e&lng=EN"}, {}, 4, 1},
        {"page from the site", "MSG|6|HTTP|" + noticePage, "EN", {BoxAnswer::Yes}, {},
         {(settings_.XSLDirPath / "Msg_temp.html").string()}, 6, 1},
        {"page that is not there", "MSG|6|HTTP|" + env_.productFolder + "/missing.html", "EN",
         {BoxAnswer::Yes}, {}, {}, 4, 0},
        {"number that does not parse", "MSG|6a|URL|https://n.example/", "EN", {BoxAnswer::Yes},
         {}, {}, 4, 0},
        {"number that overflows", "MSG|99999999999|URL|https://n.example/", "EN",
         {BoxAnswer::Yes}, {}, {}, 4, 0},
        {"another kind", "MSG|7|MAIL|someone@example", "EN", {BoxAnswer::Yes}, {}, {}, 4, 0},
        {"not a web address", "MSG|EVER|URL|file:///etc/passwd", "EN", {BoxAnswer::Yes}, {}, {},
         4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows may have raised the counter to 5 or 6, so it goes back to 4 for each row.
        WriteFile(settingsFile_, "[Messages]\nLastMsg=4\n");
        SiteList(c.line + "\n");
        settings_.Lang = c.lang;
        view_.boxes.clear();
        view_.notices.clear();
        opened_.clear();
        view_.boxAnswers = c.answers;
        EXPECT_EQ(Check(false), kUpdateNothingDecided);
        EXPECT_EQ(opened_, c.opened);
        EXPECT_EQ(view_.notices, c.shown);
        EXPECT_EQ(Counter("Messages", "LastMsg"), c.lastMsg);
        int questions = 0;
        // Counts only the notice question, because a failed download adds a box of its own.
        for (const auto& b : view_.boxes) questions += b.text == Info(61) ? 1 : 0;
        EXPECT_EQ(questions, c.questions);
    }
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("N"));
    EXPECT_FALSE(OpenWebAddress("N"));
    EXPECT_TRUE(IsWebAddress("https://n.example/"));
}

// Follows a CA list from its line to the CA folder. A serial above the stored one leads to a
// download, which is dropped if it equals the installed file or is damaged; otherwise its
// signature is checked and it replaces the old list. The counter moves only after a successful
// installation, so a refused list leaves it at 2 and can be tried again.
TEST_F(UpdateCheckTest, CAListLines) {
    struct Case {
        const char* name;
        // The third field names the file on the site. A single space there, as in "FQA|3| ",
        // stands for the default name.
        std::string line;
        std::string remote;          // the file the site serves under the line's name
        std::string fixture;         // what it holds
        std::string installedBefore; // "" for no installed list
        std::string installedAfter;  // the fixture the installed list then equals
        std::vector<std::string> files;  // the CA folder afterwards
        int lastFQA;
        int lastFEA;
        // Shows how far a list got: the tampered and identical files never reach the signature
        // check, while the one from another signer does and fails there. The prefix New is the
        // name the download has before it is installed.
        std::vector<std::string> checks;
        std::vector<std::string> boxes;
    };
    // These are both the installed names and the default names on the site.
    const std::string fqa(kQualifiedCAList), fea(kAdvancedCAList);
    const Case cases[] = {
        {"newer qualified list, default name", "FQA|3| ", fqa, "qualified-v2.p7m",
         "qualified-v1.p7m", "qualified-v2.p7m", {"CA_FQA_IT.pem", fqa}, 3, 2,
         {"pkcs7 New" + fqa}, {Info(25)}},
        {"newer qualified list, own name", "FQA|3|fqa-2026.p7m", "fqa-2026.p7m",
         "qualified-v2.p7m", "qualified-v1.p7m", "qualified-v2.p7m", {"CA_FQA_IT.pem", fqa}, 3,
         2, {"pkcs7 New" + fqa}, {Info(25)}},
        {"no list installed yet", "FQA|3| ", fqa, "qualified-v2.p7m", "", "qualified-v2.p7m",
         {"CA_FQA_IT.pem", fqa}, 3, 2, {"pkcs7 New" + fqa}, {Info(25)}},
        {"older serial", "FQA|2| ", fqa, "qualified-v2.p7m", "qualified-v1.p7m",
         "qualified-v1.p7m", {fqa}, 2, 2, {}, {}},
        {"same file as installed", "FQA|3| ", fqa, "qualified-v1.p7m", "qualified-v1.p7m",
         "qualified-v1.p7m", {fqa}, 2, 2, {}, {Info(12)}},
        {"tampered list", "FQA|3| ", fqa, "tampered.p7m", "qualified-v1.p7m", "qualified-v1.p7m",
         {fqa}, 2, 2, {}, {Error(15)}},
        {"list signed by another certificate", "FQA|3| ", fqa, "other-signer.p7m",
         "qualified-v1.p7m", "qualified-v1.p7m", {fqa}, 2, 2, {"pkcs7 New" + fqa}, {}},
        {"list not on the site", "FQA|3|gone.p7m", "unused.p7m", "qualified-v2.p7m",
         "qualified-v1.p7m", "qualified-v1.p7m", {fqa}, 2, 2, {},
         {"Errore connessione:\r\n ErrCode = 404\r\n URL = " + env_.productFolder +
              "/xsl/gone.p7m",
          Error(15) + " CA"}},
        {"serial that does not parse", "FQA|3x| ", fqa, "qualified-v2.p7m", "qualified-v1.p7m",
         "qualified-v1.p7m", {fqa}, 2, 2, {}, {}},
        {"newer advanced list", "FEA|3| ", fea, "advanced-v2.p7m", "", "advanced-v2.p7m",
         {"CA_FEA_IT.pem", fea}, 2, 3, {"cades New" + fea}, {Info(25)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the list and content that the previous row may have installed, since the whole
        // folder is compared afterwards.
        fs::remove_all(settings_.CertDirPath);
        fs::create_directories(settings_.CertDirPath);
        WriteFile(settingsFile_, "[Aggiornamenti]\nLastFQA=2\nLastFEA=2\n");
        // FEA lines concern the advanced list; the other rows use the qualified one.
        const std::string local = c.line.starts_with("FEA") ? fea : fqa;
        if (!c.installedBefore.empty()) Installed(local, c.installedBefore);
        SiteFile(c.remote, c.fixture);
        SiteList(c.line + "\n");
        view_.boxes.clear();
        checksRun_.clear();
        EXPECT_EQ(Check(true), kUpdateNothingDecided);
        EXPECT_EQ(FilesIn(settings_.CertDirPath), c.files);
        EXPECT_TRUE(InstalledIs(local, c.installedAfter));
        EXPECT_EQ(Counter("Aggiornamenti", "LastFQA"), c.lastFQA);
        EXPECT_EQ(Counter("Aggiornamenti", "LastFEA"), c.lastFEA);
        EXPECT_EQ(checksRun_, c.checks);
        EXPECT_EQ(BoxTexts(), c.boxes);
        // An installed list has its content beside it.
        if (c.files.size() == 2) {
            // Cutting four characters removes .p7m and gives the name of the content file. Both
            // second-version fixtures carry the same content, so one comparison serves both kinds.
            EXPECT_EQ(ReadFile(settings_.CertDirPath / local.substr(0, local.size() - 4)),
                      ReadFile(*lists_ / "list-v2.pem"));
        }
        // Without this, a later row could find a file that its own site is not meant to have.
        fs::remove(site_ / "xsl" / c.remote);
    }
}

// An interactive check tells the user that there is no connection, while a quiet one stays silent.
// Neither attempts a download.
TEST_F(UpdateCheckTest, OfflineAndMissingList) {
    online_ = false;
    EXPECT_EQ(Check(true), kUpdateNothingDecided);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Error(13)});
    view_.boxes.clear();
    EXPECT_EQ(Check(false), kUpdateNothingDecided);
    EXPECT_TRUE(view_.boxes.empty());
    EXPECT_TRUE(view_.downloads.empty());

    const std::string fqa(kQualifiedCAList);
    // Called directly, the CA update reports being offline in both modes. The last argument only
    // changes the icon: an error for true, a warning for false.
    EXPECT_FALSE(UpdateCAFile(env_, fqa, fqa, true));
    EXPECT_FALSE(UpdateCAFile(env_, fqa, fqa, false));
    ASSERT_EQ(view_.boxes.size(), 2u);
    EXPECT_EQ(view_.boxes[0].text, "CA: " + Error(13));
    EXPECT_EQ(view_.boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(view_.boxes[1].icon, BoxIcon::Warning);

    online_ = true;
    view_.boxes.clear();
    // This test never wrote a list, so the server has nothing to return. The failure is reported
    // even in a quiet check, but the result stays the same.
    EXPECT_EQ(Check(false), kUpdateNothingDecided);  // no list on the site
    EXPECT_EQ(view_.boxes.size(), 1u);                // the download's own message
}

// Missing counters read as 0, so notice 1 and serial 1 both count as new. The notice is opened and
// the list installed although neither number can be stored, and the settings file must not be
// created on the way.
TEST_F(UpdateCheckTest, WithoutASettingsFileNothingIsWritten) {
    fs::remove(settingsFile_);
    SiteFile(std::string(kQualifiedCAList), "qualified-v2.p7m");
    SiteList("MSG|1|URL|https://n.example/?m=1\nFQA|1| \n");
    view_.boxAnswers = {BoxAnswer::Yes};
    EXPECT_EQ(Check(false), kUpdateNothingDecided);
    EXPECT_EQ(opened_.size(), 1u);  // counters start at 0, so notice 1 is new
    EXPECT_TRUE(InstalledIs(kQualifiedCAList, "qualified-v2.p7m"));
    EXPECT_FALSE(fs::exists(settingsFile_));
}

// Empty fields are dropped, so "FQA||3|||x" gives three, but a field holding one space is kept,
// which the CA lines rely on. Quotes of either kind protect a separator inside them, a doubled
// quote stands for one, and a quote left open runs to the end of the text.
TEST(SplitByChar, FieldsOfAListLine) {
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"DecoderVexel|4.4.0.10|https://a/b|N", {"DecoderVexel", "4.4.0.10", "https://a/b", "N"}},
        {"FQA|3| ", {"FQA", "3", " "}},
        {"FQA||3|||x", {"FQA", "3", "x"}},
        {"MSG|EVER|URL|\"https://a/?x=1|2\"", {"MSG", "EVER", "URL", "https://a/?x=1|2"}},
        {"MSG|'it''s'|x", {"MSG", "it's", "x"}},
        {"MSG|\"open", {"MSG", "open"}},
        {"", {}},
        {"|||", {}},
    };
    for (const auto& [text, fields] : cases) EXPECT_EQ(SplitByChar(text, '|'), fields) << text;
}

TEST(FileMD5Hex, DigestOfTheBytes) {
    ScratchFolder folder;
    WriteFile(folder / "abc", "abc");
    // The digest is written in upper-case hex digits, so a comparison with lower-case text would
    // fail.
    EXPECT_EQ(FileMD5Hex(folder / "abc"), "900150983CD24FB0D6963F7D28E17F72");
    // A file that cannot be read gives an empty digest and no exception.
    EXPECT_EQ(FileMD5Hex(folder / "missing"), "");
}

}  // namespace
}  // namespace vexel::shell
