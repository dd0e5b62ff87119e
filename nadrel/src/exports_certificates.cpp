// The C face of the certificate operations.
#include <openssl/err.h>

#include "certificate_file.h"
#include "certificate_text.h"
#include "chain_check.h"
#include "heap_text.h"
#include "nadrel.h"
#include "rsa_signature.h"
#include "verification_state.h"

namespace {

// The caller keeps its certificate whatever the outcome; the check works on a reference of
// its own.
int checkCallersCertificate(X509* cert, auto check) {
    nadrel::X509Ptr reference;
    // A NULL certificate leaves the reference empty, and the checks answer that with 8. Otherwise
    // the count goes up by one, and that extra reference is dropped either by the chain check that
    // takes it or by the destructor here.
    if (cert != nullptr && X509_up_ref(cert) == 1) reference.reset(cert);
    return check(reference);
}

}  // namespace

extern "C" {

// When given, err is written on success too, with 0.
NADREL_API char* kx_x509_info(X509* cert, char letter, int* err) {
    int code = 0;
    std::optional<std::string> text = nadrel::certificateInfo(cert, letter, code);
    if (err != nullptr) *err = code;
    return text ? nadrel::heapText(*text) : nullptr;
}

NADREL_API char* kx_x509_info_fn(const char* certpath, char letter, const char* loadtype,
                                 int* err) {
    int code = 0;
    char* text = nullptr;
    if (certpath == nullptr) {
        code = 8;
        nadrel::setErrString("kx_x509_info_fn: NULL fn");
    } else if (nadrel::X509Ptr cert = nadrel::loadX509File(certpath, code, loadtype); cert) {
        // Passing &code lets the text step's result replace the loader's. The returned text is a
        // separate copy, so cert can be freed at the end of this branch.
        text = kx_x509_info(cert.get(), letter, &code);
    }
    if (err != nullptr) *err = code;
    return text;
}

// The state is reset before the arguments are looked at, so even a call that returns 8 leaves no
// older result behind.
NADREL_API int kx_x509_verify_vs_CAs(X509* cert, const char* cabundle, int skip_selfsigned_check) {
    nadrel::resetVerificationState();
    return checkCallersCertificate(cert, [&](nadrel::X509Ptr& owned) {
        return nadrel::verifyAgainstBundle(owned, cabundle, skip_selfsigned_check != 0);
    });
}

NADREL_API int kx_x509_verify_vs_OneCA(X509* cert, const char* cacert) {
    nadrel::resetVerificationState();
    return checkCallersCertificate(
        cert, [&](nadrel::X509Ptr& owned) { return nadrel::verifyAgainstOneCa(owned, cacert); });
}

// Accepts a file only if it loads, is not self-signed (17) and can be run against the bundle. A
// return of 0 still needs the status to be read for the chain verdict.
NADREL_API int kx_cert_full_verification(const char* certpath, const char* cabundle) {
    nadrel::resetVerificationState();
    int code = 0;
    nadrel::X509Ptr cert = nadrel::loadX509File(certpath, code, "AUTO");
    if (code != 0) {
        nadrel::setErrString("_full_verif: cannot read CRT file");
        return code;
    }
    if (!cert) {
        nadrel::setErrString("_full_verif: CRT file read unexpected error");
        return 16;
    }
    // A second reset, so that the state describes the verification alone and nothing recorded
    // while loading.
    nadrel::resetVerificationState();
    return nadrel::verifyAgainstBundle(cert, cabundle, false);
}

// Tests one signature directly, with no store, dates or chain. Unlike the bundle check, its return
// value is the verdict: 0 when the CA key signed the certificate, 1 when not.
NADREL_API int kx_cert_vs_CA(const char* certpath, const char* capath) {
    nadrel::resetVerificationState();
    int certErr = 0, caErr = 0;
    nadrel::X509Ptr cert = nadrel::loadX509File(certpath, certErr, "AUTO");
    nadrel::X509Ptr ca = nadrel::loadX509File(capath, caErr, "AUTO");
    // The key is borrowed from ca, which must stay alive until X509_verify is done.
    EVP_PKEY* caKey = ca ? X509_get0_pubkey(ca.get()) : nullptr;
    // One code covers a file that does not load and a CA without a usable key; the status stays as
    // the reset left it.
    if (!cert || caKey == nullptr) return 8;
    const bool signedByCa = X509_verify(cert.get(), caKey) == 1;
    ERR_clear_error();
    if (signedByCa) {
        nadrel::verificationState().status = 0;
        return 0;
    }
    nadrel::verificationState().status = 2;
    nadrel::setErrString("kx_cert_vs_CA: verification failure, signature does not match");
    return 1;
}

NADREL_API int kx_RSA_verify_fromfile(const char* keypath, int key_is_cert, const char* datapath,
                                      const char* sigpath) {
    return nadrel::verifyRsaSha1FileSignature(keypath, key_is_cert != 0, datapath, sigpath);
}

}  // extern "C"
