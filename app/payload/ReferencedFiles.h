// Verification of the files an XML document (or its style sheet) pins by writing a digest
// behind the reference ("name?sha1=" and 40 digits, "name?sha256=" and 64). The referenced
// file is looked for in the XML file's folder and must stay inside the work folder; one that
// does not match its digest is deleted.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "MainView.h"

namespace vexel::payload {

// Results of VerifyXML and VerifyXMLZipReference besides a count or 0.
inline constexpr int kReferenceMismatch = -1;
inline constexpr int kReferenceMissing = -2;
inline constexpr int kNoDigestReference = -3;

// n >= 0 references verified; kReferenceMismatch (file deleted) or kReferenceMissing at the
// first that fails. Throws std::system_error when xmlFile cannot be read.
int VerifyXML(shell::MainView& view, const std::filesystem::path& workFolder,
              const std::filesystem::path& xmlFile);

// The first digest reference, taken with ".zip" appended: 0, kReferenceMismatch (archive
// deleted), kReferenceMissing; kNoDigestReference when there is none. Throws std::system_error
// when xmlFile cannot be read.
int VerifyXMLZipReference(shell::MainView& view, const std::filesystem::path& workFolder,
                          const std::filesystem::path& xmlFile);

// The path of the last verified reference; empty when one fails or none exists. Throws
// std::system_error when xmlFile cannot be read.
std::string FindVerifiedReference(shell::MainView& view, const std::filesystem::path& workFolder,
                                  const std::filesystem::path& xmlFile);

// The reference part of a text: what stands before "?sha1=" (else "?sha256=", else the whole
// text), after its last double quote or ">"; the whole of that when it has neither.
std::string FileNameFromURL(std::string_view text);

}  // namespace vexel::payload
