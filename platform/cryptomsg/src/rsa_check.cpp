/*
 * Computes SHA-1 digests and checks RSA signatures over them when the signature bytes come in
 * little-endian order. fromCertificate admits only RSA keys, and the object is built from the
 * certificate, from which each check borrows the key again. Failed means that the check could not
 * be set up, Rejected that the signature did not verify.
 */
#include "cryptomsg/rsa_check.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <vector>

#include "cryptomsg/last_error.h"
#include "openssl_handles.h"

namespace cryptomsg {

using namespace detail;

std::optional<Sha1Digest> sha1(std::span<const uint8_t> data) {
    Sha1Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
        length != digest.size()) {
        ERR_clear_error();
        setLastError(ErrorCode::BadHash);
        return std::nullopt;
    }
    return digest;
}

std::optional<RsaPublicKey> RsaPublicKey::fromCertificate(const Certificate& certificate) {
    EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        setLastError(ErrorCode::BadKey);
        return std::nullopt;
    }
    return RsaPublicKey(certificate);
}

SignatureCheck RsaPublicKey::verifySha1LittleEndian(const Sha1Digest& digest,
                                                    std::span<const uint8_t> signatureBlob) const {
    EVP_PKEY* key = X509_get0_pubkey(certificate_.get());
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    // Naming SHA-1 makes OpenSSL expect the digest inside a PKCS#1 DigestInfo structure. Padding
    // and digest can be set only after verify_init.
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) {
        ERR_clear_error();
        setLastError(ErrorCode::BadKey);
        return SignatureCheck::Failed;
    }
    // OpenSSL wants the most significant byte first, so 01 02 03 becomes 03 02 01. Only the
    // signature is turned round, not the digest.
    std::vector<uint8_t> bigEndian(signatureBlob.rbegin(), signatureBlob.rend());
    int result = EVP_PKEY_verify(ctx.get(), bigEndian.data(), bigEndian.size(), digest.data(),
                                 digest.size());
    ERR_clear_error();
    // Negative results, which are OpenSSL's own errors, count as Rejected too.
    if (result == 1) return SignatureCheck::Verified;
    setLastError(ErrorCode::BadSignature);
    return SignatureCheck::Rejected;
}

}  // namespace cryptomsg
