/*
 * Exercises how program settings travel between an INI file and the Settings structure. Reading
 * turns text into values and puts a default in place of what it cannot accept; writing changes
 * single keys in an existing file and leaves the rest of the text alone. The tests mostly write a
 * file, load it, change a few fields, save and load again, and also look at the raw text where the
 * stored form differs from the value in memory. Passwords depend on a key file under the
 * configuration folder, so the fixture redirects that folder before any test body runs.
 */
#include "Settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "Scrambler.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "vexel/system/ProtectedText.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using platform::IniDocument;
using testing::ReadTextFile;
using testing::TempFolder;
using testing::WriteTextFile;

// Writes two upper-case digits for each byte, high half first. The loop variable is unsigned
// because a negative char would index outside the digit table.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Keeps the protection key and the private folders of a test inside its own folder.
class SettingsTest : public ::testing::Test {
  protected:
    // Must run before settings are loaded or a password is sealed, since loading creates the
    // envelope folder under the cache path and sealing creates the key under the configuration
    // path.
    void SetUp() override {
        env_.Set("XDG_CONFIG_HOME", (folder_ / "config").string());
        env_.Set("XDG_CACHE_HOME", (folder_ / "cache").string());
    }
    fs::path program() const { return folder_ / "program"; }
    TempFolder folder_;
    // Declared after folder_, so it is destroyed first, while the folder still exists.
    platform::testing::ScopedEnvironment env_;
};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    const Settings s = LoadSettings(folder_ / "absent.ini", program());
    EXPECT_EQ(s.ScanDPI, 300);
    EXPECT_FALSE(s.ButtonVisible);
    EXPECT_TRUE(s.Zip);
    EXPECT_EQ(s.URLDownloadXSL, kDefaultURLDownloadXSL);
    EXPECT_EQ(s.NameUpdate, "DecoderVexel");
    EXPECT_EQ(s.ProxyIP, "127.0.0.1");
    EXPECT_EQ(s.ProxyPort, 8080);
    EXPECT_EQ(s.Lang, "EN");
    EXPECT_EQ(s.XSLDirPath, program() / "xsl");
    EXPECT_EQ(s.CertDirPath, program() / "certificati");
    EXPECT_EQ(s.LogPath, program() / "Log");
    EXPECT_EQ(s.TestPathDir, program() / "Test");
    EXPECT_EQ(s.savedCrop.left + s.savedCrop.right + s.savedCrop.bottom + s.savedCrop.top, 0);

    // The envelopes go to a folder of this user only.
    const fs::path envelopes = folder_ / "cache" / "DecoderVexel" / "envelopes";
    // The setting is a string that ends in a slash, unlike the path settings above.
    EXPECT_EQ(s.P7mFileDirectory, envelopes.string() + "/");
    EXPECT_EQ(fs::status(envelopes).permissions() & fs::perms::all, fs::perms::owner_all);
    // Loading from a missing file must not create it.
    EXPECT_FALSE(fs::exists(folder_ / "absent.ini"));
}

TEST_F(SettingsTest, ReadsEveryKeyWithItsRules) {
    // Section and key names are deliberately written in mixed case, such as [application] and
    // XRIGHT, because lookup ignores case. The spaces around the address are there to be trimmed.
    const auto ini = IniDocument::Parse(
        "[application]\r\n"
        "dpi=200\r\nButtonVisible=1\r\nZip=0\r\nShowTwainDriver=7\r\n"
        "URLDownloadXSL= https://mirror.example/xsl/ \r\nUseInternalHTMLViewer=yes\r\n"
        "UseAutomaticResearchOnFile=1\r\nUseMobileScan=1\r\nCheckUpdate=1\r\n"
        "DebugScanImageAuto=1\r\nProxy=1\r\nProxyIP=10.0.0.1\r\nProxyPort=3128\r\n"
        "ProxyLogin=me\r\nLanguage=italian.lng\r\n"
        "[TAG]\r\nXSLDirPath=/work/xsl\r\nP7mFileDirectory=/work/env/\r\n"
        "Xleft=1\r\nXRIGHT=2\r\nYBottom=3\r\nYTop=4\r\n[DEBUG]\r\nRegressionTest=1\r\n");
    const Settings s = ReadSettings(ini, program());
    // The file holds half of the value used in memory: 200 is read as 400, and the default of 300
    // corresponds to 150.
    EXPECT_EQ(s.ScanDPI, 400);
    EXPECT_TRUE(s.ButtonVisible);
    EXPECT_FALSE(s.Zip);
    // Any non-zero number counts as true, here 7.
    EXPECT_TRUE(s.ShowTwainDriver);
    EXPECT_EQ(s.URLDownloadXSL, "https://mirror.example/xsl/");
    EXPECT_FALSE(s.UseInternalHTMLViewer);  // not a number: the default
    EXPECT_TRUE(s.AutomaticSearch);
    EXPECT_TRUE(s.UseMobileScan);
    EXPECT_TRUE(s.CheckUpdate);
    EXPECT_TRUE(s.DebugScanImageAuto);
    EXPECT_TRUE(s.Proxy);
    EXPECT_EQ(s.ProxyIP, "10.0.0.1");
    EXPECT_EQ(s.ProxyPort, 3128);
    EXPECT_EQ(s.ProxyLogin, "me");
    // The file stores the name of a language file, while the setting holds a two-letter code.
    EXPECT_EQ(s.Lang, "IT");
    EXPECT_EQ(s.XSLDirPath, "/work/xsl");
    EXPECT_EQ(s.P7mFileDirectory, "/work/env/");
    EXPECT_EQ(s.savedCrop.left, 1);
    EXPECT_EQ(s.savedCrop.right, 2);
    EXPECT_EQ(s.savedCrop.bottom, 3);
    EXPECT_EQ(s.savedCrop.top, 4);
    EXPECT_TRUE(s.RegressionTest);
}

// The limits apply to the stored numbers. DPI 1200 is accepted and doubled to 2400, while 1201, 0,
// -5 and x give 300. Ports 1 and 65535 are accepted, while 0, 65536 and 80a give 8080. The
// language value is compared with its case, so Italian.lng is not recognised and gives EN.
TEST_F(SettingsTest, OutOfRangeAndMisspeltValuesReadAsDefaults) {
    struct Case {
        const char* text;
        int scanDPI;
        int proxyPort;
        const char* lang;
    };
    const Case cases[] = {
        {"[Application]\nDPI=0\nProxyPort=0\nLanguage=Italian.lng\n", 300, 8080, "EN"},
        {"[Application]\nDPI=-5\nProxyPort=65536\nLanguage=italian.LNG\n", 300, 8080, "EN"},
        {"[Application]\nDPI=x\nProxyPort=80a\nLanguage=english.lng\n", 300, 8080, "EN"},
        {"[Application]\nDPI=1200\nProxyPort=65535\nLanguage=italian.lng\n", 2400, 65535, "IT"},
        {"[Application]\nDPI=1201\nProxyPort=1\n", 300, 1, "EN"},
    };
    for (const Case& c : cases) {
        const Settings s = ReadSettings(IniDocument::Parse(c.text), program());
        EXPECT_EQ(s.ScanDPI, c.scanDPI) << c.text;
        EXPECT_EQ(s.ProxyPort, c.proxyPort) << c.text;
        EXPECT_EQ(s.Lang, c.lang) << c.text;
    }
}

// With no INI file, the program starts from the defaults and then applies first-run values over
// them. The write functions refuse to create the file, so they return false here and the folder
// stays without one.
TEST_F(SettingsTest, FirstRunIsItalianAndWritesNothing) {
    const fs::path ini = folder_ / "DecoderVexel.ini";
    Settings s = LoadSettings(ini, program());
    // Changes the language, the button and the download address; the resolution and the XSL folder
    // keep their defaults.
    ApplyFirstRun(s, program());
    EXPECT_EQ(s.Lang, "IT");
    EXPECT_EQ(s.ScanDPI, 300);
    EXPECT_TRUE(s.ButtonVisible);
    EXPECT_EQ(s.URLDownloadXSL, kFirstRunURLDownloadXSL);
    EXPECT_EQ(s.XSLDirPath, program() / "xsl");

    EXPECT_FALSE(WriteOptions(ini, s));
    EXPECT_FALSE(WriteSavedCrop(ini, {1, 2, 3, 4}));
    EXPECT_FALSE(WriteSelectedScanner(ini, 2));
    EXPECT_FALSE(WriteUpdateCounter(ini, "Messages", "LastMsg", 5));
    EXPECT_FALSE(fs::exists(ini));
}

// A save must replace known keys in place and keep comments, unknown keys, other sections and the
// CRLF line endings.
TEST_F(SettingsTest, OptionsRoundTripKeepingTheRestOfTheFile) {
    const fs::path ini = folder_ / "DecoderVexel.ini";
    WriteTextFile(ini,
                  "; kept comment\r\n[Application]\r\nDPI=150\r\nButtonVisible=1\r\n"
                  "Unknown=kept\r\n[Tag]\r\nXSLDirPath=/w\r\n");
    Settings s = LoadSettings(ini, program());
    s.ScanDPI = 400;
    s.Zip = false;
    s.Proxy = true;
    s.ProxyIP = "proxy.example";
    s.ProxyPort = 3128;
    s.ProxyLogin = "user";
    // The two bytes after the p are one accented letter in UTF-8, so the password must survive
    // sealing byte for byte.
    s.ProxyPassword = "s3cret p\xC3\xA0ss";
    s.Lang = "IT";
    s.P7mFileDirectory = "/envelopes/";
    ASSERT_TRUE(WriteOptions(ini, s));

    const std::string text = ReadTextFile(ini);
    // Searching backwards from position 0 makes this a test of the start of the text. The
    // resolution of 400 is stored as 200.
    EXPECT_EQ(text.rfind("; kept comment\r\n[Application]\r\nDPI=200\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Unknown=kept\r\n"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);  // never in the clear
    EXPECT_NE(text.find("ProxyPassword=vxp1:"), std::string::npos);

    const Settings back = LoadSettings(ini, program());
    EXPECT_EQ(back.ScanDPI, 400);
    EXPECT_FALSE(back.Zip);
    // This value came from the file and was not touched, so the save had to write it back
    // unchanged.
    EXPECT_TRUE(back.ButtonVisible);
    EXPECT_EQ(back.ProxyIP, "proxy.example");
    EXPECT_EQ(back.ProxyPort, 3128);
    EXPECT_EQ(back.ProxyLogin, "user");
    EXPECT_EQ(back.ProxyPassword, "s3cret p\xC3\xA0ss");
    EXPECT_EQ(back.Lang, "IT");
    EXPECT_EQ(back.P7mFileDirectory, "/envelopes/");
    EXPECT_EQ(back.XSLDirPath, "/w");

    // Sealing the password during the save created this key; only its owner may read or write it.
    const fs::path key = folder_ / "config" / "DecoderVexel" / "protection.key";
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Proxy values are written in two stages. With the proxy off the stored address is left alone, and
// with it on but no login, the address is written while the old login and password stay.
TEST_F(SettingsTest, ProxyOffOrEmptyLoginLeavesTheStoredProxyValues) {
    const fs::path ini = folder_ / "DecoderVexel.ini";
    WriteTextFile(ini, "[Application]\nProxyIP=old.example\nProxyLogin=old\nProxyPassword=x\n");
    Settings s = LoadSettings(ini, program());
    s.Proxy = false;
    s.ProxyIP = "new.example";
    ASSERT_TRUE(WriteOptions(ini, s));
    EXPECT_EQ(LoadSettings(ini, program()).ProxyIP, "old.example");

    s.Proxy = true;
    s.ProxyLogin.clear();
    ASSERT_TRUE(WriteOptions(ini, s));
    const std::string text = ReadTextFile(ini);
    EXPECT_NE(text.find("ProxyIP=new.example"), std::string::npos);
    EXPECT_NE(text.find("ProxyLogin=old"), std::string::npos);
    EXPECT_NE(text.find("ProxyPassword=x"), std::string::npos);
}

// Older files hold the password scrambled and then written as hex digits. Reading still accepts
// that form, and the next save replaces it with the protected one.
TEST_F(SettingsTest, LegacyScrambledPasswordIsReadAndResealedOnTheNextSave) {
    const std::string scrambled = ScrambleString("legacy pw", kSettingsScrambleKey);
    EXPECT_EQ(ReadStoredPassword(Hex(scrambled)), "legacy pw");
    EXPECT_EQ(ReadStoredPassword(""), "");

    const fs::path ini = folder_ / "DecoderVexel.ini";
    WriteTextFile(ini,
                  "[Application]\nProxy=1\nProxyLogin=u\nProxyPassword=" + Hex(scrambled) + "\n");
    Settings s = LoadSettings(ini, program());
    EXPECT_EQ(s.ProxyPassword, "legacy pw");
    ASSERT_TRUE(WriteOptions(ini, s));
    const auto stored = ReadString(IniDocument::Load(ini), "Application", "ProxyPassword", "");
    EXPECT_TRUE(platform::IsProtectedText(stored));
    EXPECT_EQ(LoadSettings(ini, program()).ProxyPassword, "legacy pw");
}

TEST_F(SettingsTest, SealedPasswordUnderAnotherKeyReadsEmpty) {
    const std::string sealed = StoredPasswordFor("pw");
    // The key has to be removed after sealing, because sealing is what creates it. Reading then
    // has no matching key and must give an empty password instead of raising.
    fs::remove(folder_ / "config" / "DecoderVexel" / "protection.key");
    EXPECT_EQ(ReadStoredPassword(sealed), "");
}

TEST_F(SettingsTest, RegionScannerAndUpdateCountersAreWrittenOnlyToTheirKeys) {
    const fs::path ini = folder_ / "DecoderVexel.ini";
    WriteTextFile(ini, "[Tag]\nXleft=9\n");
    // The values are left, right, bottom and top in that order, as the reads below confirm. The
    // old Xleft of 9 must be replaced by 1.
    ASSERT_TRUE(WriteSavedCrop(ini, {1, 2, 3, 4}));
    ASSERT_TRUE(WriteSelectedScanner(ini, 2));
    ASSERT_TRUE(WriteUpdateCounter(ini, "Messages", "LastMsg", 5));
    ASSERT_TRUE(WriteUpdateCounter(ini, "Aggiornamenti", "LastFQA", 3));
    const auto doc = IniDocument::Load(ini);
    const Settings s = ReadSettings(doc, program());
    EXPECT_EQ(s.savedCrop.left, 1);
    EXPECT_EQ(s.savedCrop.right, 2);
    EXPECT_EQ(s.savedCrop.bottom, 3);
    EXPECT_EQ(s.savedCrop.top, 4);
    EXPECT_EQ(ReadInteger(doc, "Messages", "LastMsg", 0), 5);
    EXPECT_EQ(ReadInteger(doc, "Aggiornamenti", "LastFQA", 0), 3);
    // Writing LastFQA must not create its neighbour, so the fallback of 0 comes back.
    EXPECT_EQ(ReadInteger(doc, "Aggiornamenti", "LastFEA", 0), 0);
    // With three sources the valid indexes are 0 to 2, so the stored 2 is the last one accepted.
    EXPECT_EQ(SelectedScannerIndex(doc, 3), 2);
}

// With three sources, a stored 5 falls back to 0 and a missing key also gives 0. A stored -1 is
// kept, because it means that no scanner is selected.
TEST(SelectedScanner, OutOfRangeSelectsTheFirstAndNegativeSelectsNone) {
    struct Case {
        const char* text;
        int sources;
        int expected;
    };
    const Case cases[] = {{"[Application]\nScanner=5\n", 3, 0},
                          {"[Application]\nScanner=-1\n", 3, -1},
                          {"[Application]\nScanner=1\n", 3, 1},
                          {"", 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SelectedScannerIndex(IniDocument::Parse(c.text), c.sources), c.expected)
            << c.text;
}

}  // namespace
}  // namespace vexel::shell
