/*
 * Turns the settings file into a Settings value and writes chosen parts of it back. Reading goes
 * through ReadSettings, which replaces numbers out of range and unlocks the stored proxy password.
 * The writers share WriteIfExists, which loads the file afresh, lets a callback change the
 * document and saves it. Two values differ between memory and file: the resolution is doubled on
 * reading and halved on writing, and the password is kept in the clear only in memory.
 */
#include "Settings.h"

#include <functional>
#include <optional>

#include "Scrambler.h"
#include "vexel/system/ProgramInfo.h"
#include "vexel/system/ProtectedText.h"
#include "vexel/system/UserFolders.h"

namespace vexel::shell {
namespace fs = std::filesystem;
using platform::IniDocument;
using platform::ReadBool;
using platform::ReadInteger;
using platform::ReadString;

namespace {

constexpr int kDefaultDPI = 150;
constexpr int kMaxDPI = 1200;
constexpr int kDefaultProxyPort = 8080;

// Both bounds are allowed. A value outside them is replaced, not moved to the nearest bound: a DPI
// of 5000 becomes 150, not 1200.
int InRangeOr(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

// Takes two digits per byte, in either letter case, so "1B" gives 1 * 16 + 11 = 27. Empty text, an
// odd length or one foreign character yields nothing at all, which lets ReadStoredPassword fall
// back to the raw bytes.
std::optional<std::string> FromHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The error code overload keeps a failed file query from throwing, so a missing file, a folder or
// an unreadable path all give false. Errors of Load, of the callback and of Save pass on to the
// caller.
bool WriteIfExists(const fs::path& iniFile, const std::function<void(IniDocument&)>& change) {
    std::error_code ec;
    if (!fs::is_regular_file(iniFile, ec)) return false;
    IniDocument ini = IniDocument::Load(iniFile);
    change(ini);
    ini.Save(iniFile);
    return true;
}

}  // namespace

fs::path SettingsFilePath() {
    fs::path file = platform::ExecutablePath();
    // Replaces an extension or adds one: "prog" and "prog.bin" both become "prog.ini".
    file.replace_extension(".ini");
    return file;
}

std::string DefaultEnvelopeFolder(const fs::path& programFolder) {
    fs::path folder;
    try {
        folder = platform::PrivateProgramFolder("envelopes");
    } catch (const std::exception&) {
        // Without a home folder the envelopes stay in the work folder, never in a shared one.
        folder = programFolder / "xsl";
    }
    std::string text = folder.string();
    // The test for empty text must come first, because back() on an empty string is undefined. A
    // folder that already ends with "/" gets no second one.
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

// Tries the forms in order: sealed text by its prefix, then hexadecimal digits, then the raw
// scrambled bytes. A sealed text that cannot be opened gives an empty password and does not fall
// through to the older forms.
std::string ReadStoredPassword(std::string_view stored) {
    if (stored.empty()) return {};
    if (platform::IsProtectedText(stored))
        return platform::UnprotectText(stored).value_or(std::string());
    const std::string scrambled = FromHex(stored).value_or(std::string(stored));
    // UnscrambleString throws above 255 bytes; this test turns an overlong value into an empty
    // password, so a damaged entry does not stop the settings from loading.
    if (scrambled.size() > 255) return {};
    return UnscrambleString(scrambled, kSettingsScrambleKey);
}

std::string StoredPasswordFor(std::string_view password) {
    if (password.empty()) return {};
    return platform::ProtectText(password);
}

// Each key is read by itself, so one bad value does not affect the others. The folder defaults are
// built from programFolder.
Settings ReadSettings(const IniDocument& ini, const fs::path& programFolder) {
    Settings s;
    const int dpi = ReadInteger(ini, "Application", "DPI", kDefaultDPI);
    // The range test is on the stored value, before doubling: 1200 gives 2400, while 0 or 1201
    // falls back to 150 and gives 300. WriteOptions must halve again to keep the round trip.
    s.ScanDPI = 2 * InRangeOr(dpi, 1, kMaxDPI, kDefaultDPI);
    s.ButtonVisible = ReadBool(ini, "Application", "ButtonVisible", false);
    s.Zip = ReadBool(ini, "Application", "Zip", true);
    s.XSLDirPath = ReadString(ini, "Tag", "XSLDirPath", (programFolder / "xsl").string());
    s.CertDirPath = ReadString(ini, "Tag", "CertDirPath", (programFolder / "certificati").string());
    s.LogPath = ReadString(ini, "Tag", "LogPathDir", (programFolder / "Log").string());
    s.TestPathDir = ReadString(ini, "Tag", "TestPathDir", (programFolder / "Test").string());
    // Asks for the raw value so that a key that is present is told from one that is missing, and
    // the default folder is worked out only when it is missing.
    if (ini.RawValue("Tag", "P7mFileDirectory"))
        s.P7mFileDirectory = ReadString(ini, "Tag", "P7mFileDirectory", "");
    else
        s.P7mFileDirectory = DefaultEnvelopeFolder(programFolder);
    s.ShowTwainDriver = ReadBool(ini, "Application", "ShowTwainDriver", false);
    s.URLDownloadXSL = ReadString(ini, "Application", "URLDownloadXSL", kDefaultURLDownloadXSL);
    s.NameUpdate = ReadString(ini, "Application", "NameUpdate", "DecoderVexel");
    s.UseInternalHTMLViewer = ReadBool(ini, "Application", "UseInternalHTMLViewer", false);
    s.AutomaticSearch = ReadBool(ini, "Application", "UseAutomaticResearchOnFile", false);
    s.UseMobileScan = ReadBool(ini, "Application", "UseMobileScan", false);
    s.CheckUpdate = ReadBool(ini, "Application", "CheckUpdate", false);
    s.DebugScanImageAuto = ReadBool(ini, "Application", "DebugScanImageAuto", false);
    s.Proxy = ReadBool(ini, "Application", "Proxy", false);
    s.ProxyIP = ReadString(ini, "Application", "ProxyIP", "127.0.0.1");
    s.ProxyPort = InRangeOr(ReadInteger(ini, "Application", "ProxyPort", kDefaultProxyPort), 1,
                            65535, kDefaultProxyPort);
    s.ProxyLogin = ReadString(ini, "Application", "ProxyLogin", "");
    s.ProxyPassword = ReadStoredPassword(ReadString(ini, "Application", "ProxyPassword", ""));
    s.savedCrop.left = ReadInteger(ini, "Tag", "Xleft", 0);
    s.savedCrop.right = ReadInteger(ini, "Tag", "XRight", 0);
    s.savedCrop.bottom = ReadInteger(ini, "Tag", "YBottom", 0);
    s.savedCrop.top = ReadInteger(ini, "Tag", "YTop", 0);
    // Exactly "italian.lng"; any other spelling selects English.
    s.Lang =
        ReadString(ini, "Application", "Language", "english.lng") == "italian.lng" ? "IT" : "EN";
    s.RegressionTest = ReadBool(ini, "DEBUG", "RegressionTest", false);
    return s;
}

Settings LoadSettings(const fs::path& iniFile, const fs::path& programFolder) {
    return ReadSettings(IniDocument::Load(iniFile), programFolder);
}

// Only the fields named here change; the proxy, the log folder and the rest keep what the caller
// put in them. ScanDPI is the doubled value, so 300 corresponds to a stored 150.
void ApplyFirstRun(Settings& s, const fs::path& programFolder) {
    s.ScanDPI = 300;
    s.ButtonVisible = true;
    s.Zip = true;
    s.ShowTwainDriver = false;
    s.URLDownloadXSL = kFirstRunURLDownloadXSL;
    s.NameUpdate = "DecoderVexel";
    s.XSLDirPath = programFolder / "xsl";
    s.CertDirPath = programFolder / "certificati";
    s.savedCrop = {};
    s.Lang = "IT";
}

// With 2 sources a stored 1 stays 1 and a stored 3 becomes 0. The result is 0 even with no
// sources, and a stored -1 comes back as -1, so check it before using it as an index.
int SelectedScannerIndex(const IniDocument& ini, int sourceCount) {
    const int stored = ReadInteger(ini, "Application", "Scanner", 0);
    return stored < sourceCount ? stored : 0;
}

// Capturing by reference is enough here and in the other writers, because the callback runs before
// WriteIfExists returns.
bool WriteOptions(const fs::path& iniFile, const Settings& s) {
    return WriteIfExists(iniFile, [&s](IniDocument& ini) {
        // Undoes the doubling of ReadSettings. Integer division drops a remainder, so 300 and 301
        // both store 150.
        platform::WriteInteger(ini, "Application", "DPI", s.ScanDPI / 2);
        platform::WriteBool(ini, "Application", "Zip", s.Zip);
        platform::WriteBool(ini, "Application", "UseMobileScan", s.UseMobileScan);
        platform::WriteBool(ini, "Application", "ShowTwainDriver", s.ShowTwainDriver);
        platform::WriteBool(ini, "Application", "CheckUpdate", s.CheckUpdate);
        platform::WriteString(ini, "Application", "URLDownloadXSL", s.URLDownloadXSL);
        platform::WriteString(ini, "Tag", "P7mFileDirectory", s.P7mFileDirectory);
        platform::WriteBool(ini, "Application", "Proxy", s.Proxy);
        // With the proxy off, its address, port, login and password are not written, so turning it
        // off does not overwrite the stored ones. Login and password are written as a pair, and
        // only when there is a login.
        if (s.Proxy) {
            platform::WriteString(ini, "Application", "ProxyIP", s.ProxyIP);
            platform::WriteInteger(ini, "Application", "ProxyPort", s.ProxyPort);
            if (!s.ProxyLogin.empty()) {
                platform::WriteString(ini, "Application", "ProxyLogin", s.ProxyLogin);
                platform::WriteString(ini, "Application", "ProxyPassword",
                                      StoredPasswordFor(s.ProxyPassword));
            }
        }
        platform::WriteString(ini, "Application", "Language",
                              s.Lang == "IT" ? "italian.lng" : "english.lng");
    });
}

bool WriteSavedCrop(const fs::path& iniFile, const SavedCrop& crop) {
    return WriteIfExists(iniFile, [&crop](IniDocument& ini) {
        platform::WriteInteger(ini, "Tag", "Xleft", crop.left);
        platform::WriteInteger(ini, "Tag", "Xright", crop.right);
        platform::WriteInteger(ini, "Tag", "Ybottom", crop.bottom);
        platform::WriteInteger(ini, "Tag", "Ytop", crop.top);
    });
}

bool WriteSelectedScanner(const fs::path& iniFile, int index) {
    return WriteIfExists(iniFile, [index](IniDocument& ini) {
        platform::WriteInteger(ini, "Application", "Scanner", index);
    });
}

bool WriteUpdateCounter(const fs::path& iniFile, std::string_view section, std::string_view key,
                        int value) {
    return WriteIfExists(
        iniFile, [&](IniDocument& ini) { platform::WriteInteger(ini, section, key, value); });
}

}  // namespace vexel::shell
