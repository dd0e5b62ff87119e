// Verification and decoding of signed-message files.
#include <cryptomsg/cryptomsg.h>

#include <cstdlib>

#include "handles.h"
#include "message_file.h"
#include "tarnelle.h"

namespace {

using cryptomsg::CertStore;
using cryptomsg::SignedMessage;

// Longest display name, in bytes, asked of a certificate; the check below uses the result only to
// see whether it is empty.
constexpr std::size_t kNameLimit = 255;

// The first signer, checked with the certificate the message carries for it (found by
// issuer and serial, whatever its place in the message's list).
int verifyFirstSigner(const SignedMessage& message, bool requireName) {
    // Only signer 0 is looked at; further signers of the same message have no influence on the
    // result.
    auto id = message.signerId(0);
    if (!id) return 15;
    const CertStore carried(message.certificates());
    const cryptomsg::Certificate* certificate = carried.find(*id);
    if (!certificate) return 20;
    // KX_Verify_File asks for a name, KX_Msg_VerifyFile does not. The test comes before the
    // signature check, so a nameless certificate gives 19 there even when the signature would also
    // fail with 22.
    if (requireName && certificate->simpleDisplayName(kNameLimit).empty()) return 19;
    return message.verifySigner(*certificate) ? 0 : 22;
}

// The signer named by the first certificate of a certificate file.
int verifyAgainstCertFile(const SignedMessage& message, const char* certpath) {
    // A NULL certpath takes the same way out as a file that cannot be opened: 18. A store that
    // opens but holds no certificate gives 100 instead.
    auto store = certpath ? CertStore::fromFile(certpath) : std::nullopt;
    if (!store) return 18;
    const cryptomsg::Certificate* first = store->first();
    if (!first) return 100;
    return message.verifySigner(*first) ? 0 : 22;
}

// Hands the content to the caller as a malloc'd block.
int giveContent(const SignedMessage& message, void** content, uint32_t* len) {
    std::vector<uint8_t> bytes;
    // On 13 neither output is touched, so len may still hold the file size that readMessageFile
    // stored.
    if (int code = tarnelle::messageContent(message, bytes); code != 0) return code;
    *content = tarnelle::heapBytes(bytes);
    // heapBytes allocates one byte even for empty content, so NULL here means that memory ran out.
    if (!*content) return 23;
    // Replaces the file size with the content size: for a 5000-byte file carrying 1200 bytes, len
    // goes from 5000 to 1200.
    if (len) *len = static_cast<uint32_t>(bytes.size());
    return 0;
}

}  // namespace

extern "C" {

int KX_Verify_File(const char* path) {
    std::optional<SignedMessage> message;
    if (int code = tarnelle::readMessageFile(path, message); code != 0) return code;
    std::vector<uint8_t> content;
    // The content is taken only to insist that it is attached; a message without it ends with 13
    // before any signature is checked.
    if (int code = tarnelle::messageContent(*message, content); code != 0) return code;
    return verifyFirstSigner(*message, true);
}

// Extracts without checking a signature: 0 means only that the content was found and written.
int KX_Decode_File(const char* inpath, const char* outpath) {
    std::optional<SignedMessage> message;
    if (int code = tarnelle::readMessageFile(inpath, message); code != 0) return code;
    std::vector<uint8_t> content;
    if (int code = tarnelle::messageContent(*message, content); code != 0) return code;
    return tarnelle::writeOutputFile(outpath, content);
}

int KX_Msg_VerifyFile(const char* path, void** content, uint32_t* len) {
    if (!content) return -1;
    *content = nullptr;
    std::optional<SignedMessage> message;
    if (int code = tarnelle::readMessageFile(path, message, len, 11); code != 0) return code;
    // The content is handed over before the signer is checked, so after 15, 20 or 22 the caller
    // still holds a block to free.
    if (int code = giveContent(*message, content, len); code != 0) return code;
    return verifyFirstSigner(*message, false);
}

int KX_Msg_VerifyFile_vs_CertF(const char* path, const char* certpath, void** content,
                               uint32_t* len) {
    std::optional<SignedMessage> message;
    if (int code = tarnelle::readMessageFile(path, message, len, 11); code != 0) return code;
    // With a NULL content the attached content is not required, and len keeps the file size.
    if (content) {
        *content = nullptr;
        if (int code = giveContent(*message, content, len); code != 0) return code;
    }
    return verifyAgainstCertFile(*message, certpath);
}

int KX_Msg_VerifyFile_vs_CertF_2File(const char* path, const char* certpath, const char* outpath) {
    std::optional<SignedMessage> message;
    if (int code = tarnelle::readMessageFile(path, message, nullptr, 11); code != 0) return code;
    std::vector<uint8_t> content;
    if (int code = tarnelle::messageContent(*message, content); code != 0) return code;
    // Verification precedes writing, so a refused signature leaves whatever is at outpath
    // untouched.
    if (int code = verifyAgainstCertFile(*message, certpath); code != 0) return code;
    return tarnelle::writeOutputFile(outpath, content);
}

int KX_Msg_getContent_fromFile(const char* path, void** content, uint32_t* len) {
    if (!content) return -1;
    *content = nullptr;
    std::optional<SignedMessage> message;
    // Passing 11 as the decode failure gives one code for a file that cannot be read and for one
    // that is not a message.
    if (int code = tarnelle::readMessageFile(path, message, len, 11); code != 0) return code;
    return giveContent(*message, content, len);
}

}  // extern "C"
