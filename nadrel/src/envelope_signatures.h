// Signature checks over an envelope's content and signer counting.
#pragma once

#include "openssl_ptr.h"

namespace nadrel {

// A result code with the "ERROR:" text handed to callers that ask for one (NULL on success).
struct EnvelopeResult {
    int code = 0;
    const char* callerMessage = nullptr;
};

// Checks the signature of signer info n with its own certificate (every signer info when
// n < 0) over the attached content. 0; 8, 12, 16 (no signer infos or signer certificates),
// 13 index too high, 1 a signature does not verify.
EnvelopeResult checkSignatures(PKCS7* p7, int n);

// The number of signer infos, or -8, -12, -16.
EnvelopeResult countSigners(PKCS7* p7);

// Signer n's certificate (owned by the envelope): 0; 1, 13, 16 as for counting and lookup.
EnvelopeResult signerCertificateOf(PKCS7* p7, unsigned n, X509*& cert);

// 1 when signer 0's certificate is signed by ca's key, 0 when not, -1 on error (no CA key, no
// signer certificate), 8 NULL argument. The result is also the status.
int verifySignerAgainstCa(PKCS7* p7, X509* ca);

}  // namespace nadrel
