// SHA-1 RSA signatures of whole files.
#pragma once

namespace nadrel {

// 0 valid, 1 invalid, 8 a NULL path or an empty data or signature file, or the code of the
// key or file reader.
int verifyRsaSha1FileSignature(const char* keypath, bool keyIsCertificate, const char* datapath,
                               const char* sigpath);

}  // namespace nadrel
