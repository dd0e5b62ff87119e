// Reading envelopes and finding their signers.
#pragma once

#include "openssl_ptr.h"

namespace nadrel {

// Reads one envelope by load type ("A" DER when the last extension of path begins with
// ".der" or ".DER", else PEM; "P" PEM; "D" DER). err (set on failure only): 8 NULL argument,
// 4 unknown load type, 7 cannot open, 1 not an envelope, or the whole-file reader's code.
Pkcs7Ptr readEnvelopeFile(const char* path, int& err, const char* loadtype);

bool isSignedData(const PKCS7* p7);

// The signer infos of a signedData envelope, or NULL.
STACK_OF(PKCS7_SIGNER_INFO) * signerInfos(PKCS7* p7);
int signerInfoCount(PKCS7* p7);

// The certificate of the envelope's list that matches signer info n by issuer and serial
// number; it belongs to the envelope. err: 8 NULL envelope, 12 not signedData, 1 negative n
// or no matching certificate, 13 no signer info n or no certificate list. Messages go to the
// error text.
X509* signerCertificate(PKCS7* p7, int n, int& err);

}  // namespace nadrel
