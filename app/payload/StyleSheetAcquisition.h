// Obtaining the style sheet an XML names: found in the work folder, found zipped there, or
// downloaded or picked by the user through the style-sheet dialog, with the digest of the
// zipped style sheet checked whenever the XML gives one. An archive is unpacked only after its
// digest matched (or when no digest is known at all).
#pragma once

#include <filesystem>

#include "PayloadContext.h"

namespace vexel::payload {

// Results of CheckXSL (the HTML road).
inline constexpr int kXslPresentUnverified = 0;
inline constexpr int kXslNoStyleSheet = 1;  // the XML was transformed with itself into temp.html
inline constexpr int kXslFailed = 2;
inline constexpr int kXslObtained = 3;

// Results of CheckSXSL (the XSL-FO road).
inline constexpr int kSxslVerified = 0;
inline constexpr int kSxslFailed = 2;
inline constexpr int kSxslNoDigest = 3;

// Both take the XML's full path; a missing or unreadable XML raises the reader's error.
int CheckXSL(PayloadContext& context, const std::filesystem::path& xmlFile);
int CheckSXSL(PayloadContext& context, const std::filesystem::path& xmlFile);

}  // namespace vexel::payload
