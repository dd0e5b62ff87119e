// Reading certificates and public keys from files.
#pragma once

#include "openssl_ptr.h"

namespace nadrel {

// Reads one certificate by load type ("A"/"a" PEM then DER, "P"/"p" PEM, "D"/"d" DER, NULL
// automatic). err: 0; 8 NULL path; 4 unknown load type; 7 cannot open; 16 empty file
// (DER); 1 not a certificate (DER). A failed PEM-only read gives NULL with err 0.
X509Ptr loadX509File(const char* path, int& err, const char* loadtype);

// The public key of a PEM public key file. err: 8 NULL path, 7 cannot open, 1 cannot parse.
PublicKeyPtr loadPublicKeyFile(const char* path, int& err);

// The public key of a certificate file read automatically. err: the loader's code, or 1 when
// there is no certificate or it has no key.
PublicKeyPtr loadCertificatePublicKey(const char* path, int& err);

}  // namespace nadrel
