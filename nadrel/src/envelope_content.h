// Taking the signed content out of an envelope.
#pragma once

#include <openssl/bio.h>

#include "openssl_ptr.h"
#include "whole_file.h"

namespace nadrel {

// Verifies p7 as the OpenSSL PKCS7_* flags ask and copies the content. 0; 5 no memory BIO,
// 10 verification failed. Without PKCS7_NOVERIFY the signer certificates meet an empty trust
// store. Messages go to the error text, to errbio when given and to standard output when
// dbg > 0.
int unwrapContent(int dbg, BIO* errbio, PKCS7* p7, int flags, Bytes& content);

// Reads the DER envelope at inpath, checks it as opts asks (bit 0 no signature check, bit 1
// no signer certificate check) and writes its content to outpath. 0; 55, 58, 65, 75, 80 or
// 100 + the code of the unwrapping.
int extractContent(int dbg, const char* inpath, int opts, const char* outpath);

}  // namespace nadrel
