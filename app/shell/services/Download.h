// Every download of the program, as the main window performs it: HTTP or HTTPS GET into a
// file with the proxy of the settings, the window kept live meanwhile, and a message for
// every failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexel::shell {

class MainView;
struct Settings;

inline constexpr std::uint64_t kDownloadCap = 100ull * 1024 * 1024;

// What a caller may narrow; the program's downloads use the defaults.
struct DownloadLimits {
    std::uint64_t maxBytes = kDownloadCap;
    std::chrono::milliseconds socketTimeout{60000};
    // Roots to trust in place of the system's store (PEM), for tests against their own
    // servers; empty in the program.
    std::filesystem::path trustedRoots;
};

// "DecoderVexel/" and the program's version.
std::string DownloadUserAgent();

// The address with any "user:password@" replaced, for the log.
std::string AddressForLog(std::string_view url);

// True only when the server answered 200; the body, when there was one, is then in destFile.
// False: a message box has said why and destFile is gone. While one download runs, another
// one (started from the window's message processing) is refused.
bool DownloadSecureBlackBox(std::string_view url, const std::filesystem::path& destFile,
                            const Settings& settings, MainView& view,
                            const DownloadLimits& limits = {});

}  // namespace vexel::shell
