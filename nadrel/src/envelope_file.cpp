/*
 * Loads PKCS#7 envelopes from PEM or DER files and ties each signer info to its certificate. The
 * reader picks a format from the load type and returns an owned envelope, or NULL with a code. The
 * signer functions then work on that envelope: they first make sure it is signedData, because only
 * then is the d.sign member of its union valid, and they return pointers into it that last as long
 * as the envelope does.
 */
#include "envelope_file.h"

#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "verification_state.h"
#include "whole_file.h"

namespace nadrel {
namespace {

constexpr const char* kCannotLoad =
    "kx_file2PKCS7: cannot load PKCS7. Maybe file does not contain PKCS7?";

// Compares four characters from the last dot, so "a.derx" counts as DER while "a.Der" and
// "a.der.p7m" do not.
bool namesDerFile(const char* path) {
    const char* extension = std::strrchr(path, '.');
    return extension != nullptr &&
           (std::strncmp(extension, ".der", 4) == 0 || std::strncmp(extension, ".DER", 4) == 0);
}

Pkcs7Ptr readPemEnvelope(const char* path, int& err) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        err = 7;
        setErrString("kx_file2PKCS7: cannot access/read file");
        return nullptr;
    }
    Pkcs7Ptr p7(PEM_read_PKCS7(file.get(), nullptr, nullptr, nullptr));
    if (!p7) {
        err = 1;
        setErrString(kCannotLoad);
    }
    return p7;
}

Pkcs7Ptr readDerEnvelope(const char* path, int& err) {
    Bytes bytes;
    if (int code = readFileToRam(path, bytes); code != 0) {
        err = code;
        setErrString("kx_file2PKCS7: error in file transfer to RAM");
        return nullptr;
    }
    // d2i_PKCS7 moves the pointer it is given past the parsed bytes, hence a separate cursor.
    const unsigned char* cursor = bytes.data();
    Pkcs7Ptr p7(bytes.empty() ? nullptr : d2i_PKCS7(nullptr, &cursor, long(bytes.size())));
    if (!p7) {
        err = 1;
        setErrString(kCannotLoad);
    }
    return p7;
}

}  // namespace

// Only the first letter of loadtype counts, in upper case: "AUTO" acts as "A", and an empty string
// gives 4. err is left alone on success, so callers set it to 0 beforehand.
Pkcs7Ptr readEnvelopeFile(const char* path, int& err, const char* loadtype) {
    if (path == nullptr || loadtype == nullptr) {
        err = 8;
        setErrString("_file2PKCS7: one parameter is NULL or BAD");
        return nullptr;
    }
    switch (loadtype[0]) {
        case 'A':
            return namesDerFile(path) ? readDerEnvelope(path, err) : readPemEnvelope(path, err);
        case 'P':
            return readPemEnvelope(path, err);
        case 'D':
            return readDerEnvelope(path, err);
        default:
            err = 4;
            setErrString("kx_file2PKCS7: unsupported/wrong file type requested. No PEM, no DER");
            return nullptr;
    }
}

bool isSignedData(const PKCS7* p7) {
    return p7 != nullptr && OBJ_obj2nid(p7->type) == NID_pkcs7_signed && p7->d.sign != nullptr;
}

STACK_OF(PKCS7_SIGNER_INFO) * signerInfos(PKCS7* p7) {
    return isSignedData(p7) ? PKCS7_get_signer_info(p7) : nullptr;
}

// OpenSSL counts a NULL stack as -1; the test turns that into 0.
int signerInfoCount(PKCS7* p7) {
    STACK_OF(PKCS7_SIGNER_INFO)* infos = signerInfos(p7);
    return infos == nullptr ? 0 : sk_PKCS7_SIGNER_INFO_num(infos);
}

// Signer infos and certificates are separate lists that need not share an order or length, so n
// picks a signer info, whose issuer and serial number then find the certificate. Unlike the reader
// above, this sets err to 0 on success.
X509* signerCertificate(PKCS7* p7, int n, int& err) {
    if (p7 == nullptr) {
        err = 8;
        return nullptr;
    }
    if (!isSignedData(p7)) {
        err = 12;
        setErrString("_P7_get_scrt: PKCS7 is not of 'signed' type");
        return nullptr;
    }
    if (n < 0) {
        err = 1;
        setErrString("_P7_get_scrt: cannot acquire certificate from PKCS7");
        return nullptr;
    }
    STACK_OF(X509)* certificates = p7->d.sign->cert;
    // The certificate list is optional in signedData, so it can be NULL even when signer info n
    // exists.
    if (n >= signerInfoCount(p7) || certificates == nullptr) {
        err = 13;
        setErrString("_P7_get_scrt: cert idx too high");
        return nullptr;
    }
    const PKCS7_ISSUER_AND_SERIAL* id =
        sk_PKCS7_SIGNER_INFO_value(signerInfos(p7), n)->issuer_and_serial;
    // The search returns the list's own pointer without a new reference; callers must not free it.
    X509* cert = id == nullptr
                     ? nullptr
                     : X509_find_by_issuer_and_serial(certificates, id->issuer, id->serial);
    if (cert == nullptr) {
        err = 1;
        setErrString("_P7_get_scrt: cannot acquire certificate from PKCS7");
        return nullptr;
    }
    err = 0;
    return cert;
}

}  // namespace nadrel
