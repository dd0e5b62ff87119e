// The settings file beside the executable: every section, key and default, the first-run
// values, and the writers, which write only into a settings file that already exists.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vexel/IniDocument.h"

namespace vexel::shell {

// The last manual scan region, in pixels of the 75-dpi preview.
struct SavedCrop {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
};

struct Settings {
    // [Application]
    int ScanDPI = 300;  // twice the stored DPI
    bool ButtonVisible = false;
    bool Zip = true;
    bool ShowTwainDriver = false;
    std::string URLDownloadXSL;
    std::string NameUpdate = "DecoderVexel";
    bool UseInternalHTMLViewer = false;
    bool AutomaticSearch = false;  // UseAutomaticResearchOnFile
    bool UseMobileScan = false;
    bool CheckUpdate = false;
    bool DebugScanImageAuto = false;
    bool Proxy = false;
    std::string ProxyIP = "127.0.0.1";
    int ProxyPort = 8080;
    std::string ProxyLogin;
    std::string ProxyPassword;  // in the clear while the program runs; stored protected
    std::string Lang = "EN";    // "IT" or "EN"
    // [Tag]
    std::filesystem::path XSLDirPath;
    std::filesystem::path CertDirPath;
    std::filesystem::path LogPath;
    std::filesystem::path TestPathDir;
    std::string P7mFileDirectory;  // ends with a path separator
    SavedCrop savedCrop;
    // [DEBUG]
    bool RegressionTest = false;
};

// Addresses of the maker's web service.
inline constexpr std::string_view kDefaultURLDownloadXSL =
    "https://www.decodervexel.example/DecoderVexel/files/";
inline constexpr std::string_view kFirstRunURLDownloadXSL =
    "https://www.decodervexel.example/DecoderVexel/xsl/";

// The executable's path with the extension ".ini".
std::filesystem::path SettingsFilePath();

// Every key but Scanner and those of the update check; the default of each missing or unusable
// value. A DPI outside 1 to 1200 or a proxy port outside 1 to 65535 reads as the default.
Settings ReadSettings(const platform::IniDocument& ini, const std::filesystem::path& programFolder);

// ReadSettings of a file; a missing file gives every default.
Settings LoadSettings(const std::filesystem::path& iniFile,
                      const std::filesystem::path& programFolder);

// The values a first run without a settings file sets; nothing is written.
void ApplyFirstRun(Settings& settings, const std::filesystem::path& programFolder);

// The folder of received envelopes when the settings name none: a private folder of the user,
// with its trailing separator.
std::string DefaultEnvelopeFolder(const std::filesystem::path& programFolder);

// The proxy password as stored: sealed with the user's protection key, or, without the sealed
// form's prefix, the scrambled form of earlier versions (hexadecimal digits of the scrambled
// bytes, or the scrambled bytes themselves). Empty when it cannot be read.
std::string ReadStoredPassword(std::string_view stored);
// The stored form of a password: always sealed; empty for an empty password.
std::string StoredPasswordFor(std::string_view password);

// The index the scanner list selects for the stored Scanner value v and n sources: v when
// v < n, else 0 (so a negative value selects nothing).
int SelectedScannerIndex(const platform::IniDocument& ini, int sourceCount);

// Writers. Each writes only when the settings file exists and tells whether it wrote; a file
// that exists but cannot be written raises std::system_error.
bool WriteOptions(const std::filesystem::path& iniFile, const Settings& settings);
bool WriteSavedCrop(const std::filesystem::path& iniFile, const SavedCrop& crop);
bool WriteSelectedScanner(const std::filesystem::path& iniFile, int index);
// The counters of the update check: LastMsg in [Messages], LastFQA and LastFEA in
// [Aggiornamenti].
bool WriteUpdateCounter(const std::filesystem::path& iniFile, std::string_view section,
                        std::string_view key, int value);

}  // namespace vexel::shell
