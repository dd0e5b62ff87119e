// Certificate chain checks against trusted CA certificates. Their outcome goes to the
// verification state; the caller resets it first.
#pragma once

#include <openssl/x509_vfy.h>

#include "openssl_ptr.h"

namespace nadrel {

// How a failed verification step is recorded (see verification_outcome.cpp).
int verifyCallback(int ok, X509_STORE_CTX* context);

// Checks cert against the PEM bundle. Unless skipSelfSignedCheck: 18 (status 2) when cert has
// no key, 17 (selfsign 1) when it verifies under its own key. 8 NULL argument; 16 store or
// lookup set-up failed; 1 the bundle holds no usable certificate. 0 when the chain check ran.
// cert is taken (and freed) when the chain check runs, else left with the caller.
int verifyAgainstBundle(X509Ptr& cert, const char* cabundle, bool skipSelfSignedCheck);

// The same against one CA certificate file (PEM), without the self-signed pre-check.
int verifyAgainstOneCa(X509Ptr& cert, const char* cacert);

}  // namespace nadrel
