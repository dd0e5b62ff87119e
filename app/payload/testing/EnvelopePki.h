// The test PKI of the payload tests (made by testkit/pki/make-envelope-pki.sh before they run)
// and openssl's own verdicts on its files, the oracle the verification is held against.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAListChecks.h"
#include "run_tool.h"

namespace vexel::payload::testing {

inline std::filesystem::path PkiFile(const std::string& name) {
    return std::filesystem::path(PAYLOAD_PKI_DIR) / name;
}

inline std::string ReadPkiText(const std::string& name) {
    std::ifstream in(PkiFile(name), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The pins of the test PKI's two list signers.
inline CaListPins TestPkiPins() {
    return {ReadPkiText("pin-qualified.txt"), ReadPkiText("pin-advanced.txt")};
}

// The PEM bundle inside the test lists.
inline std::filesystem::path TestPkiBundle() { return PkiFile("list-content.pem"); }

// openssl's verdict on a payload envelope against a bundle: signatures and certificate chains.
// ignoreTime leaves the validity periods out.
inline bool OpensslVerifiesEnvelope(const std::filesystem::path& envelope,
                                    const std::filesystem::path& bundle, bool ignoreTime = false) {
    std::vector<std::string> argv = {"openssl",       "cms",  "-verify",         "-inform",
                                     "DER",           "-in",  envelope.string(), "-CAfile",
                                     bundle.string(), "-out", "/dev/null"};
    if (ignoreTime) argv.push_back("-no_check_time");
    return platform::testing::RunTool(argv).exitCode == 0;
}

// openssl's verdict on a CA list: the signatures hold, and the signer certificates it reports
// are exactly the one pinned certificate.
inline bool OpensslAcceptsList(const std::filesystem::path& list, const std::string& pin,
                               const std::filesystem::path& scratch) {
    const std::filesystem::path signers = scratch / "openssl-signers.pem";
    std::filesystem::remove(signers);
    const auto verified = platform::testing::RunTool(
        {"openssl", "cms", "-verify", "-noverify", "-inform", "DER", "-in", list.string(),
         "-signer", signers.string(), "-out", "/dev/null"});
    if (verified.exitCode != 0) return false;
    std::ifstream in(signers, std::ios::binary);
    const std::string pem(std::istreambuf_iterator<char>(in), {});
    size_t count = 0;
    for (size_t at = pem.find("BEGIN CERTIFICATE"); at != std::string::npos;
         at = pem.find("BEGIN CERTIFICATE", at + 1))
        ++count;
    if (count != 1) return false;
    const auto digest = platform::testing::RunTool(
        {"sh", "-c", "openssl x509 -in \"$1\" -outform DER | openssl dgst -sha256 -r", "sh",
         signers.string()});
    return digest.exitCode == 0 && digest.output.substr(0, 64) == pin;
}

}  // namespace vexel::payload::testing
