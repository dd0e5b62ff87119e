#include "PayloadContext.h"

// The key files of the RSA-signed payload in the CA folder and the SHA-1 of each, set at build
// time (CMake cache variables VEXEL_RSA_PUBLIC_KEY_FILE, VEXEL_RSA_PUBLIC_KEY_SHA1,
// VEXEL_RSA_CERTIFICATE_FILE, VEXEL_RSA_CERTIFICATE_SHA1).
#ifndef VEXEL_RSA_PUBLIC_KEY_FILE
#define VEXEL_RSA_PUBLIC_KEY_FILE "5c0e8a4f19d2b7e36a01.pem"
#endif
#ifndef VEXEL_RSA_PUBLIC_KEY_SHA1
#define VEXEL_RSA_PUBLIC_KEY_SHA1 ""
#endif
#ifndef VEXEL_RSA_CERTIFICATE_FILE
#define VEXEL_RSA_CERTIFICATE_FILE "b93d27c6e04a1f85d2c7.pem.crt"
#endif
#ifndef VEXEL_RSA_CERTIFICATE_SHA1
#define VEXEL_RSA_CERTIFICATE_SHA1 ""
#endif

namespace vexel::payload {

RsaKeyFiles BuiltInRsaKeyFiles() {
    return {{VEXEL_RSA_PUBLIC_KEY_FILE, VEXEL_RSA_PUBLIC_KEY_SHA1},
            {VEXEL_RSA_CERTIFICATE_FILE, VEXEL_RSA_CERTIFICATE_SHA1}};
}

}  // namespace vexel::payload
