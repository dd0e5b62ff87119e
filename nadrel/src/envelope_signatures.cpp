/*
 * Checks envelope signatures, counts signers and looks up their certificates. Results travel as a
 * code paired with a fixed message for the caller, while a second, more specific text goes to the
 * shared error state. Signature checking reads the attached content once and then tests one signer
 * info or all of them against the digests gathered on the way. None of this judges whether a
 * signer certificate is trusted; the last function only tests whether one given CA key signed it.
 */
#include "envelope_signatures.h"

#include <openssl/err.h>

#include <array>

#include "envelope_file.h"
#include "verification_state.h"

namespace nadrel {
namespace {

// callerMessage is kept as a bare pointer, so it must be a string literal or otherwise outlive the
// result.
EnvelopeResult fail(int code, const char* message, const char* callerMessage) {
    setErrString(message);
    return {code, callerMessage};
}

// Reading the content to its end feeds the digest filters that the checks then read.
void readThrough(BIO* content) {
    std::array<char, 4096> chunk;
    while (BIO_read(content, chunk.data(), int(chunk.size())) > 0) {
    }
}

}  // namespace

EnvelopeResult checkSignatures(PKCS7* p7, int n) {
    if (p7 == nullptr) return fail(8, "_checkSig: passed null pointer", "ERROR: passed null p7");
    if (!isSignedData(p7))
        return fail(12, "_checkSig: PKCS7 not of signed type", "ERROR: p7 not signed (type)");
    STACK_OF(PKCS7_SIGNER_INFO)* infos = signerInfos(p7);
    const int infoCount = signerInfoCount(p7);
    if (infoCount < 1)
        return fail(16, "_checkSig: PKCS7 without signer info(?!)", "ERROR: no signer info in p7");
    // Matched by issuer and serial number: signer certificate i belongs to signer info i.
    BorrowedCertificateList signers(PKCS7_get0_signers(p7, nullptr, 0));
    if (!signers) {
        ERR_clear_error();
        return fail(16, "_checkSig: PKCS7 without signers(?!)", "ERROR: no signers in p7");
    }
    const int signerCount = sk_X509_num(signers.get());
    // A negative n passes this test on purpose, since it selects every signer info.
    if (n >= infoCount || n >= signerCount)
        return fail(13, "_checkSig: requested signer idx too high", "ERROR: signer idx too high");

    // With a NULL second argument the data comes from the envelope itself, through a BIO chain
    // that has a digest filter for each listed algorithm.
    BioPtr content(PKCS7_dataInit(p7, nullptr));
    bool good = content != nullptr;
    if (good) readThrough(content.get());
    // With three signer infos, n = -1 gives the range 0 to 2, and n = 1 gives 1 to 1. The loop
    // stops at the first bad signature.
    const int first = n < 0 ? 0 : n;
    const int last = n < 0 ? infoCount - 1 : n;
    for (int i = first; good && i <= last; ++i) {
        // The result can be 0 or negative on failure, so only values above 0 pass.
        good = PKCS7_signatureVerify(content.get(), p7, sk_PKCS7_SIGNER_INFO_value(infos, i),
                                     sk_X509_value(signers.get(), i)) > 0;
    }
    ERR_clear_error();
    if (!good)
        return fail(1, "_checkSig: signature is bad, check failed",
                    "ERROR: signature check failed");
    return {};
}

// Errors are negative because a positive code is the count itself; 0 does not occur.
EnvelopeResult countSigners(PKCS7* p7) {
    if (p7 == nullptr)
        return fail(-8, "_totSigCerts: passed null pointer", "ERROR: passed null p7");
    if (!isSignedData(p7))
        return fail(-12, "_totSigCerts: PKCS7 not of signed type", "ERROR: p7 not signed (type)");
    const int count = signerInfoCount(p7);
    if (count < 1)
        return fail(-16, "_totSigCerts: PKCS7 without signer info(?!)",
                    "ERROR: no signer info in p7");
    return {count, nullptr};
}

EnvelopeResult signerCertificateOf(PKCS7* p7, unsigned n, X509*& cert) {
    const EnvelopeResult count = countSigners(p7);
    // Any counting error becomes 1, but its message is kept. The sign has to be tested before the
    // unsigned comparison below, where -8 would become a huge number.
    if (count.code <= 0) return {1, count.callerMessage};
    if (n >= unsigned(count.code))
        return fail(13, "_getSigCert: cert idx too high", "ERROR: cert idx too high");
    // Freeing this list leaves the certificates alone, so the pointer stored in cert stays valid
    // while p7 lives.
    BorrowedCertificateList signers(PKCS7_get0_signers(p7, nullptr, 0));
    if (!signers) {
        ERR_clear_error();
        return fail(16, "_getSigCert: PKCS7 without signers(?!)", "ERROR: no signers in p7");
    }
    cert = sk_X509_value(signers.get(), int(n));
    return {cert != nullptr ? 0 : 1, nullptr};
}

int verifySignerAgainstCa(PKCS7* p7, X509* ca) {
    VerificationState& state = verificationState();
    // Set first so that each early return leaves -1 behind, also the NULL case that returns 8.
    state.status = -1;
    if (p7 == nullptr || ca == nullptr) {
        setErrString("_P7_ver_s_vs_CA: NULL pointer[s] passed");
        return 8;
    }
    EVP_PKEY* key = X509_get0_pubkey(ca);
    if (key == nullptr) {
        setErrString("_P7_ver_s_vs_CA: cannot acquire key");
        ERR_clear_error();
        return -1;
    }
    int err = 0;
    X509* signer = signerCertificate(p7, 0, err);
    if (signer == nullptr) {
        setErrString("_P7_ver_s_vs_CA: cannot acquire signer's cert");
        return -1;
    }
    // Only the signature is tested: no validity dates, CA flags or longer chain.
    state.status = X509_verify(signer, key);
    ERR_clear_error();
    return state.status;
}

}  // namespace nadrel
