// The certificate of an envelope's signer as the certificate tree shows it: the details read
// from the envelope, the values taken from the printed certificate, and the tree nodes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "MainView.h"

namespace vexel::payload {

// The details of one signer's certificate; a detail that cannot be read is empty.
struct SignerDetails {
    std::string issuerLine;   // one-line name, "/C=IT/O=.../CN=..."
    std::string subjectLine;  // one-line name
    std::string serial;       // upper-case hexadecimal, at most 31 characters
    std::string notAfter;
    std::string notBefore;
    std::string extensions;  // the printed extensions
    std::string print;       // the whole printed certificate
};

// The values taken from the printed certificate.
struct PrintValues {
    std::string version;
    std::string algorithm;
    std::string issuerC, issuerO, issuerOU, issuerCN;
    std::string subjectC, subjectO, subjectOU, subjectCN, subjectGN, subjectSN;
};

// Reads the details of signer index of the envelope through the envelope library.
SignerDetails ReadSignerDetails(const std::filesystem::path& envelope, int signer);

// The version, the signature algorithm and the parts of the issuer and subject names of a
// printed certificate.
PrintValues TakePrintValues(std::string_view print);

// The common name of a one-line name: the text after its first "/CN=" up to the next "/" or
// its end; empty without "/CN=".
std::string OneLineCommonName(std::string_view oneLine);

// Adds one top-level node for the signer's certificate to the certificate tree, with its
// fields, name parts, validity and extensions beneath.
void ParserCertX509(shell::MainView& view, int signer, const SignerDetails& details,
                    const PrintValues& values);

}  // namespace vexel::payload
