/*
 * Answers one query about one signer of an envelope file. The file is read as DER and then as PEM,
 * the signer index is checked against the number of signer infos, and the query letter picks a
 * helper that works on that signer info. Answers and negative codes share the one int returned.
 * Failures before the letter is looked at also store an error text; the helpers and an unknown
 * letter store none.
 */
#include "cades_info.h"

#include <openssl/objects.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "envelope_file.h"
#include "verification_state.h"

namespace nadrel {
namespace {

constexpr const char* kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";

int digestQuery(const PKCS7_SIGNER_INFO* info) {
    // The same code as for an envelope without signer infos, but here no error text is stored.
    if (info->digest_alg == nullptr || info->digest_alg->algorithm == nullptr) return -16;
    switch (OBJ_obj2nid(info->digest_alg->algorithm)) {
        case NID_sha256:
            return 256;
        case NID_sha1:
            return 1;
        default:
            return -11;
    }
}

int signingCertificateV2Query(PKCS7_SIGNER_INFO* info) {
    STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(info);
    // With no signed attributes the stack is NULL and its count is -1, so the loop is skipped and
    // the answer is 0.
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
        std::array<char, 256> name{};
        // The final 1 asks for the dotted number even where OpenSSL knows a name for the object;
        // the comparison below depends on that form.
        OBJ_obj2txt(name.data(), int(name.size()),
                    X509_ATTRIBUTE_get0_object(sk_X509_ATTRIBUTE_value(attributes, i)), 1);
        if (std::strcmp(name.data(), kSigningCertificateV2) == 0) return 1;
    }
    return 0;
}

int printSignatureQuery(const PKCS7_SIGNER_INFO* info) {
    unsigned char* der = nullptr;
    // This encodes the whole OCTET STRING, so the hex begins with its tag and length: 04820100 for
    // a 256-byte signature. OpenSSL allocates der, which is why it is released with OPENSSL_free.
    const int length = info->enc_digest ? i2d_ASN1_OCTET_STRING(info->enc_digest, &der) : 0;
    std::fputs("signed digest (hex): ", stdout);
    for (int i = 0; i < length; ++i) std::printf("%02x", der[i]);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    OPENSSL_free(der);
    return -1;
}

}  // namespace

int cadesInfo(const char* p7path, char query, int signer) {
    if (p7path == nullptr) {
        setErrString("_P7_info: NULL param[s] passed");
        return -8;
    }
    int err = 0;
    // Both attempts share err, so the code negated below is what the last one left there.
    Pkcs7Ptr p7 = readEnvelopeFile(p7path, err, "DER");
    if (!p7) p7 = readEnvelopeFile(p7path, err, "PEM");
    if (!p7) {
        setErrString("_info: not a / bad PKCS7 / CAdES, cannot read or parse");
        return -err;
    }
    const int count = signerInfoCount(p7.get());
    if (count < 1) {
        setErrString("_info: no signers??? Bad PKCS7, bad CAdES");
        return -16;
    }
    // With two signer infos, 0 and 1 pass, while 2 and -1 give -13.
    if (signer < 0 || signer >= count) {
        setErrString("_info: signer idx too high");
        return -13;
    }
    PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(signerInfos(p7.get()), signer);
    switch (query) {
        case 'D':
        case 'd':
            return digestQuery(info);
        case 'X':
        case 'x':
            return signingCertificateV2Query(info);
        case 's':
            return printSignatureQuery(info);
        default:
            return -4;
    }
}

}  // namespace nadrel
