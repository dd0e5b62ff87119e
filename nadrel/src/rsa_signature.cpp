/*
 * Loads a public key from a key file or a certificate, reads the data and signature files whole
 * and has OpenSSL check one against the other. The key comes first, so its error code wins when
 * several files are bad.
 */
#include "rsa_signature.h"

#include <openssl/err.h>

#include "certificate_file.h"
#include "whole_file.h"

namespace nadrel {
namespace {

// PKCS #1 version 1.5 for an RSA key.
int verifySha1Signature(EVP_PKEY* key, const Bytes& data, const Bytes& signature) {
    if (key == nullptr || data.empty() || signature.empty()) return 8;
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, key) != 1 ||
        EVP_DigestVerifyUpdate(context.get(), data.data(), data.size()) != 1) {
        ERR_clear_error();
        return 1;
    }
    const int verdict = EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size());
    ERR_clear_error();
    // OpenSSL answers 0 for a mismatch and may answer a negative value for other failures; both
    // become 1.
    return verdict == 1 ? 0 : 1;
}

}  // namespace

int verifyRsaSha1FileSignature(const char* keypath, bool keyIsCertificate, const char* datapath,
                               const char* sigpath) {
    if (keypath == nullptr || datapath == nullptr || sigpath == nullptr) return 8;
    int err = 0;
    PublicKeyPtr key =
        keyIsCertificate ? loadCertificatePublicKey(keypath, err) : loadPublicKeyFile(keypath, err);
    // A loader may fail with err still 0; returning that would read as a valid signature.
    if (!key) return err != 0 ? err : 1;
    Bytes data, signature;
    if (int code = readFileToRam(datapath, data); code != 0) return code;
    if (int code = readFileToRam(sigpath, signature); code != 0) return code;
    return verifySha1Signature(key.get(), data, signature);
}

}  // namespace nadrel
