// Verification of signed envelopes (PKCS#7 and CAdES) signer by signer: each signer's
// certificate goes into the certificate tree, the verdicts into the Message Log, PKCS#7
// envelopes made under the older rules bring up a question, and the signed content is always
// extracted into the output file the caller names. Only a true result means verified: content
// extracted after a false result must never be shown as verified.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "CAListChecks.h"
#include "MainView.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

// The local clock of the older-rules question (the system clock unless a test sets its own).
using LocalClock = std::function<std::chrono::system_clock::time_point()>;
LocalClock SystemLocalClock();

// What the verification trusts and reads: the CA-list pins and the clock.
struct EnvelopeTrust {
    CaListPins pins = BuiltInCaListPins();
    LocalClock clock = SystemLocalClock();
};

// The folders a signed payload is written to and verified with (settings XSLDirPath,
// CertDirPath and P7mFileDirectory).
struct EnvelopeFolders {
    std::filesystem::path workFolder;
    std::filesystem::path certFolder;
    std::string envelopeFolder;  // ends with a path separator; names are appended to it
};

// Results of VerifySignedPayload.
enum SignedPayloadResult : int {
    kSignedPayloadVerified = 0,
    kSignedPayloadCaListFailed = 1,
    kSignedPayloadNotVerified = 2,
};

// Writes the whole stream (from its start, whatever its position) to envelopeFolder + name +
// ".p7m", sets currentDocFile to that path, checks the qualified CA list of certFolder and
// verifies the envelope against it, its content going to workFolder / name. When the envelope
// does not verify, the Message Log page is shown with the PDF page selected.
SignedPayloadResult VerifySignedPayload(shell::MainView& view, const EnvelopeFolders& folders,
                                        const decoding::MemoryStream& stream, std::string_view name,
                                        std::string& currentDocFile,
                                        const EnvelopeTrust& trust = {});

// Verifies every signer of the envelope against the CA bundle (a PEM file), with the Message
// Log lines, certificate tree nodes and the older-rules question; true only when the envelope
// has at least one signer and every signer passed (and the question, when asked, was not
// answered No). The content is written to out in every case.
bool VerifyPKCS7(shell::MainView& view, const std::filesystem::path& envelope,
                 const std::filesystem::path& caBundle, const std::filesystem::path& out,
                 const LocalClock& clock = SystemLocalClock());

// True when the digest of the signer's signature is SHA-256 (a CAdES envelope).
bool IsCAdESSignature(const std::filesystem::path& envelope, int signer);

}  // namespace vexel::payload
