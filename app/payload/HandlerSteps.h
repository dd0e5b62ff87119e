// Steps the payload handlers share: the log line of a handler, writing the payload to a file,
// removing what an earlier document left under a name before this one writes it, and the
// envelope and CA-list checks with the folders of the context.
#pragma once

#include <filesystem>
#include <string_view>

#include "PayloadContext.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

// Fixed names of the CA folder.
inline constexpr std::string_view kQualifiedCaList = "CA_FQA_IT.pem.p7m";
inline constexpr std::string_view kQualifiedCaPem = "CA_FQA_IT.pem";
inline constexpr std::string_view kAdvancedCaList = "CA_FEA_IT.pem.p7m";
inline constexpr std::string_view kAdvancedCaPem = "CA_FEA_IT.pem";

// Results of VerifyEnvelopePayload.
inline constexpr int kEnvelopeVerified = 0;
inline constexpr int kEnvelopeCaListFailed = 1;
inline constexpr int kEnvelopeNotVerified = 2;

// The handler's name as a log file entry line.
void LogHandler(std::string_view name);

// Writes the whole stream (whatever its position) to file, replacing an earlier one.
void SaveStream(const decoding::MemoryStream& stream, const std::filesystem::path& file);

// Removes an earlier document's file of this name, so that a step that fails to write it
// leaves nothing to be shown as this document.
void DiscardStale(const std::filesystem::path& file);

// The envelope of a payload: saved as the envelope folder's name + ".p7m" (the current
// document), the qualified CA list checked, verified with its content into W/name.
int VerifyEnvelopePayload(PayloadContext& context, const decoding::MemoryStream& stream,
                          std::string_view name);

// An envelope file verified against a CA bundle of the CA folder; the content goes to out in
// every case (an earlier file there is removed first).
bool VerifyEnvelopeFile(PayloadContext& context, const std::filesystem::path& envelope,
                        std::string_view caPem, const std::filesystem::path& out);

bool CheckQualifiedCaList(PayloadContext& context);
bool CheckAdvancedCaList(PayloadContext& context);

// True when signer's digest in the envelope is SHA-256.
bool IsCAdESEnvelope(const std::filesystem::path& envelope, int signer);

// A name that is one plain file name: not empty, no folder separator of either kind, no
// drive, not "." or "..", no control character.
bool IsPlainFileName(std::string_view name);

// Whether the internet can be reached; false when the context has no way to tell.
bool InternetAvailable(PayloadContext& context);

}  // namespace vexel::payload
