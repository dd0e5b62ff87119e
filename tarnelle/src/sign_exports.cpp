// File signing through the configured signing identity.
#include <cryptomsg/cryptomsg.h>

#include "message_file.h"
#include "signing_config.h"
#include "tarnelle.h"

namespace {
constexpr std::size_t kNameLimit = 255;
}

extern "C" {

int KX_Sign_File(const char* inpath, const char* outpath) {
    std::vector<uint8_t> content;
    // Reading the input first means an unreadable file ends the call before any identity or secret
    // is looked up.
    if (tarnelle::readWholeFile(inpath, content) != 0) return 10;
    auto identity = tarnelle::configuredIdentity();
    if (!identity) return 11;
    cryptomsg::SigningError error{};
    auto session = cryptomsg::SigningSession::open(*identity, tarnelle::configuredSecret(), error);
    // Only missing certificates have their own code; other reasons for a session not opening count
    // as an unavailable identity.
    if (!session) return error == cryptomsg::SigningError::CertificatesUnavailable ? 12 : 11;
    const cryptomsg::Certificate* certificate = session->signingCertificate();
    // The certificate must exist before its name can be asked for, so 14 is decided ahead of 13.
    if (!certificate) return 14;
    if (certificate->simpleDisplayName(kNameLimit).empty()) return 13;
    auto message = session->signAttached(content);
    if (!message) return 18;
    // The writer's 15 and 16 are not among this function's codes, so both become 17.
    return tarnelle::writeOutputFile(outpath, *message) == 0 ? 0 : 17;
}

void KX_Sign_SetSecretPrompt(KX_SecretPrompt prompt, void* context) {
    tarnelle::setSecretPrompt(prompt, context);
}

}  // extern "C"
