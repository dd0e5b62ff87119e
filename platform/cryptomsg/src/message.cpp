/*
 * Decodes a CMS message from DER or PEM and gives access to its content, signers and certificates.
 * decode is the way in: it puts the parsed structure into a shared pointer, and the other methods
 * work on that one structure. Signers are looked up by index through signerAt, and verifySigner
 * also passes the content through digestedContent. OpenSSL's error queue is emptied along the way,
 * so that old entries do not show up in a later call.
 */
#include "cryptomsg/message.h"

#include <openssl/err.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "cryptomsg/last_error.h"
#include "openssl_handles.h"
#include "pem_blocks.h"

namespace cryptomsg {

using namespace detail;

namespace {

// d2i moves the pointer it is given, so it gets a separate one. The cast to long holds because
// decode first refuses more than INT_MAX bytes.
CmsPtr decodeDer(std::span<const uint8_t> der) {
    const unsigned char* in = der.data();
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &in, static_cast<long>(der.size())));
}

CmsPtr decodePem(std::span<const uint8_t> text) {
    // The first block with a message label decides: if its DER does not parse, later blocks are
    // not tried.
    for (const auto& block : readPemBlocks(text))
        if (isMessageLabel(block.label)) return decodeDer(block.der);
    return nullptr;
}

CMS_SignerInfo* signerAt(CMS_ContentInfo* cms, std::size_t index) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    // An index past the end gives null, which is how verifySigner's loop learns that no signers
    // are left.
    if (!signers || index >= static_cast<std::size_t>(sk_CMS_SignerInfo_num(signers)))
        return nullptr;
    return sk_CMS_SignerInfo_value(signers, static_cast<int>(index));
}

// Runs the content through the message's digest BIOs so each signer's digest can be checked.
BioPtr digestedContent(CMS_ContentInfo* cms) {
    BioPtr chain(CMS_dataInit(cms, nullptr));
    if (!chain) return nullptr;
    char buffer[4096];
    // The bytes are dropped, since reading them is what feeds the digests in the chain.
    while (BIO_read(chain.get(), buffer, sizeof buffer) > 0) {
    }
    return chain;
}

}  // namespace

std::optional<SignedMessage> SignedMessage::decode(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) {
        setLastError(ErrorCode::BadEncode);
        return std::nullopt;
    }
    CmsPtr cms = decodeDer(bytes);
    if (!cms && looksLikePem(bytes)) cms = decodePem(bytes);
    ERR_clear_error();
    if (!cms) {
        setLastError(ErrorCode::BadEncode);
        return std::nullopt;
    }
    return SignedMessage(std::shared_ptr<CMS_ContentInfo>(cms.release(), CMS_ContentInfo_free));
}

std::optional<std::vector<uint8_t>> SignedMessage::content() const {
    // Only signed and plain data carry their content in the clear.
    const int type = OBJ_obj2nid(CMS_get0_type(cms_.get()));
    ASN1_OCTET_STRING** content =
        type == NID_pkcs7_signed || type == NID_pkcs7_data ? CMS_get0_content(cms_.get()) : nullptr;
    ERR_clear_error();
    // A detached signature, whose message leaves the content out, ends here too.
    if (!content || !*content) {
        setLastError(ErrorCode::InvalidMessageType);
        return std::nullopt;
    }
    const unsigned char* data = ASN1_STRING_get0_data(*content);
    return std::vector<uint8_t>(data, data + ASN1_STRING_length(*content));
}

std::size_t SignedMessage::signerCount() const {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms_.get());
    ERR_clear_error();
    return signers ? static_cast<std::size_t>(sk_CMS_SignerInfo_num(signers)) : 0;
}

std::optional<SignerId> SignedMessage::signerId(std::size_t index) const {
    CMS_SignerInfo* signer = signerAt(cms_.get(), index);
    ERR_clear_error();
    if (!signer) {
        setLastError(ErrorCode::SignerNotFound);
        return std::nullopt;
    }
    ASN1_OCTET_STRING* keyId = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    if (!CMS_SignerInfo_get0_signer_id(signer, &keyId, &issuer, &serial)) {
        setLastError(ErrorCode::BadEncode);
        return std::nullopt;
    }
    SignerId id;
    // CMS names a signer either by key identifier or by issuer and serial number, so the other
    // fields stay empty.
    if (keyId) {
        const unsigned char* data = ASN1_STRING_get0_data(keyId);
        id.keyId.assign(data, data + ASN1_STRING_length(keyId));
    } else {
        id.issuerDer = toDer(issuer, i2d_X509_NAME);
        id.serialDer = toDer(serial, i2d_ASN1_INTEGER);
    }
    return id;
}

std::vector<Certificate> SignedMessage::certificates() const {
    std::vector<Certificate> out;
    X509StackPtr certs(CMS_get1_certs(cms_.get()));
    ERR_clear_error();
    if (!certs) return out;
    // Shifting takes a certificate off the stack before adopt gets it, so the stack's deleter does
    // not release it a second time.
    while (sk_X509_num(certs.get()) > 0)
        out.push_back(Certificate::adopt(sk_X509_shift(certs.get())));
    return out;
}

bool SignedMessage::verifySigner(const Certificate& certificate) const {
    CMS_SignerInfo* signer = nullptr;
    // cert_cmp is 0 on a match. If two signer entries name the same certificate, only the first is
    // checked.
    for (std::size_t i = 0; (signer = signerAt(cms_.get(), i)) != nullptr; ++i)
        if (CMS_SignerInfo_cert_cmp(signer, certificate.get()) == 0) break;
    if (!signer) {
        ERR_clear_error();
        setLastError(ErrorCode::SignerNotFound);
        return false;
    }
    if (!X509_get0_pubkey(certificate.get())) {
        ERR_clear_error();
        setLastError(ErrorCode::BadKey);
        return false;
    }
    // This changes the shared structure, so every path from here has to reach the reset at the
    // end.
    CMS_SignerInfo_set1_signer_cert(signer, certificate.get());
    bool verified = true;
    // The count is -1 without signed attributes. With them, the signature covers the attributes
    // and is checked here, and verify_content below compares the content with the digest they
    // carry. Without them, verify_content checks the signature against the content itself, hence
    // the two error codes.
    if (CMS_signed_get_attr_count(signer) >= 0 && CMS_SignerInfo_verify(signer) != 1) {
        verified = false;
        setLastError(ErrorCode::BadSignature);
    }
    if (verified) {
        BioPtr content = digestedContent(cms_.get());
        int check = content ? CMS_SignerInfo_verify_content(signer, content.get()) : -1;
        if (check != 1) {
            verified = false;
            setLastError(CMS_signed_get_attr_count(signer) >= 0 ? ErrorCode::HashValue
                                                                : ErrorCode::BadSignature);
        }
    }
    CMS_SignerInfo_set1_signer_cert(signer, nullptr);
    ERR_clear_error();
    return verified;
}

}  // namespace cryptomsg
