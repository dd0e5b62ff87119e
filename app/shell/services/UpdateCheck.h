// The check for a newer program and newer CA lists on the update site, and the notices it
// carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "InternetCheck.h"
#include "OpenWebAddress.h"

namespace vexel::shell {

class MainView;
struct Settings;

// Results of CheckSoftwareUpdate.
inline constexpr std::uint8_t kUpdateUpToDate = 0;
inline constexpr std::uint8_t kUpdateDownloadStarted = 1;
inline constexpr std::uint8_t kUpdateOfferCancelled = 2;
inline constexpr std::uint8_t kUpdateNothingDecided = 255;

// Local names of the two CA lists in the CA folder.
inline constexpr std::string_view kQualifiedCAList = "CA_FQA_IT.pem.p7m";
inline constexpr std::string_view kAdvancedCAList = "CA_FEA_IT.pem.p7m";

// The checks a CA list has to pass before it is used, given by the payload layer: each takes
// the list's envelope, checks its signer and signature and writes its PEM file beside it.
struct CAListChecks {
    std::function<bool(const std::filesystem::path&)> checkPKCS7;  // the qualified list
    std::function<bool(const std::filesystem::path&)> checkCAdES;  // the advanced list
};

// What the check works with. The program's values are the defaults.
struct UpdateEnvironment {
    MainView& view;
    const Settings& settings;  // XSLDirPath, CertDirPath, Lang
    std::filesystem::path settingsFile;
    CAListChecks checks;
    std::string productFolder = UpdateSiteProductFolder();
    std::function<bool()> internetAvailable = IsInternetAvailable;
    std::function<bool(std::string_view)> openAddress = OpenWebAddress;
};

// Reads the update list and acts on its lines: offers a newer program (also when not
// interactive), shows notices, updates CA lists with newer serials. Interactive: also says
// when offline or up to date.
std::uint8_t CheckSoftwareUpdate(const UpdateEnvironment& env, std::string_view name,
                                 std::string_view currentVersion, bool interactive);

// Downloads the CA list remoteName of the site's "xsl/" folder, and installs it as localName
// in the CA folder when it differs from the installed one (a missing one counts as different)
// and passes its checks. True when it was installed.
bool UpdateCAFile(const UpdateEnvironment& env, std::string_view remoteName,
                  std::string_view localName, bool interactive);

// The MD5 digest of the file's bytes in upper-case hexadecimal; empty when it cannot be read.
std::string FileMD5Hex(const std::filesystem::path& file);

// The fields of a line: split at separator, empty pieces dropped (a blank is a field); a
// piece that opens with a single or double quote runs to the matching quote, separators
// included, and loses its quotes (a doubled quote inside stands for one).
std::vector<std::string> SplitByChar(std::string_view text, char separator);

}  // namespace vexel::shell
