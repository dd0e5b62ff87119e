/*
 * Decides whether a certificate chains up to CA certificates read from a file. Both entry points
 * build a fresh store, fill it from the file, set the shared status to 0 and hand the certificate
 * to one helper that runs OpenSSL's chain check. The verdict travels through the verification
 * state: a return of 0 says only that the check ran, so a caller must read the status as well.
 */
#include "chain_check.h"

#include <openssl/err.h>

#include "certificate_file.h"
#include "verification_state.h"

namespace nadrel {
namespace {

// Runs the chain check of cert (taken) with the store's trusted certificates only.
int verifyInStore(X509_STORE* store, X509Ptr cert) {
    StoreContextPtr context(X509_STORE_CTX_new());
    if (!context) {
        verificationState().status = -1;
        setErrString("check: NULL context in creation(?)");
        ERR_clear_error();
        return 16;
    }
    // The NULL is the list of untrusted helper certificates, so an intermediate CA has to be in
    // the store itself. The context only borrows cert, which outlives it as a parameter.
    if (X509_STORE_CTX_init(context.get(), store, cert.get(), nullptr) != 1) {
        verificationState().status = -1;
        setErrString("check: init context error(?)");
        ERR_clear_error();
        return 16;
    }
    if (X509_verify_cert(context.get()) != 1) ERR_clear_error();
    return 0;
}

// The callback sits on the store because a context initialised from the store inherits it.
StorePtr newStore() {
    StorePtr store(X509_STORE_new());
    if (store) X509_STORE_set_verify_cb(store.get(), verifyCallback);
    return store;
}

}  // namespace

int verifyAgainstBundle(X509Ptr& cert, const char* cabundle, bool skipSelfSignedCheck) {
    if (!cert || cabundle == nullptr) {
        setErrString("x_v_vs_CAs: NULL param");
        return 8;
    }
    if (!skipSelfSignedCheck) {
        EVP_PKEY* key = X509_get0_pubkey(cert.get());
        if (key == nullptr) {
            verificationState().status = 2;
            setErrString("malformed certificate, cannot find key");
            ERR_clear_error();
            return 18;
        }
        // 0 (mismatch) and negative values (error) both count as not self-signed and go on to the
        // chain check.
        if (X509_verify(cert.get(), key) == 1) {
            verificationState().selfsign = 1;
            setErrString("certificate is self-signed");
            return 17;
        }
        ERR_clear_error();
    }
    StorePtr store = newStore();
    if (!store) {
        setErrString("x_v_vs_CAs: can't setup cert store");
        return 16;
    }
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_file());
    if (lookup == nullptr) {
        setErrString("x_v_vs_CAs: unexpectedly, cannot set up lookup");
        return 16;
    }
    if (X509_LOOKUP_load_file(lookup, cabundle, X509_FILETYPE_PEM) != 1) {
        setErrString("x_v_vs_CAs: cannot use CA CRT file");
        ERR_clear_error();
        return 1;
    }
    ERR_clear_error();
    // Set before the check runs, so that it cannot overwrite a failure the callback records.
    verificationState().status = 0;
    return verifyInStore(store.get(), std::move(cert));
}

int verifyAgainstOneCa(X509Ptr& cert, const char* cacert) {
    if (!cert || cacert == nullptr) {
        setErrString("x_v_vs_CAs: NULL param");
        return 8;
    }
    StorePtr store = newStore();
    if (!store) {
        setErrString("x_v_vs_OneCA: can't setup cert store (?)");
        return 16;
    }
    int err = 0;
    X509Ptr ca = loadX509File(cacert, err, "PEM");
    // The store takes its own reference, so ca can be freed on return. The loader's own code is
    // dropped: either failure gives 16.
    if (!ca || X509_STORE_add_cert(store.get(), ca.get()) != 1) {
        setErrString("x_v_vs_OneCA: cannot read crt");
        ERR_clear_error();
        return 16;
    }
    ERR_clear_error();
    verificationState().status = 0;
    return verifyInStore(store.get(), std::move(cert));
}

}  // namespace nadrel
