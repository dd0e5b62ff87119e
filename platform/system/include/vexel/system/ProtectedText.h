// Per-user protection of a stored secret: AES-256-GCM under a random key kept in a file that
// only the user may read (mode 0600, in a 0700 folder of the user's config folder). The sealed
// form is a text: kProtectedPrefix followed by base64 of nonce, ciphertext and tag.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexel::platform {

inline constexpr std::string_view kProtectedPrefix = "vxp1:";

// DecoderVexel/protection.key in the user's config folder.
std::filesystem::path DefaultProtectionKeyFile();

bool IsProtectedText(std::string_view stored);

// Seals plain; makes the key file when it does not exist yet. Throws std::runtime_error or
// std::system_error when no key can be had or sealing fails.
std::string ProtectText(std::string_view plain,
                        const std::filesystem::path& keyFile = DefaultProtectionKeyFile());

// The plain text of a sealed text; nullopt when the text is not in the sealed form, the key
// file is missing or the text was not sealed under it (or was altered).
std::optional<std::string> UnprotectText(
    std::string_view stored, const std::filesystem::path& keyFile = DefaultProtectionKeyFile());

}  // namespace vexel::platform
