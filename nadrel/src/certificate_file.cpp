/*
 * Loads certificates and public keys from files into owning OpenSSL pointers, with a numeric code
 * in err that each loader first sets to 0. A certificate is tried as PEM through a file BIO, as
 * DER from the whole file in memory, or as one after the other, depending on the load type. The
 * key of a certificate file is taken by way of the same certificate loader. Callers must test the
 * pointer as well as err.
 */
#include "certificate_file.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "whole_file.h"

namespace nadrel {
namespace {

enum class CertificateEncoding { Automatic, Pem, Der, Unknown };

// The first character decides, so "AUTO" and "A" mean the same.
CertificateEncoding certificateEncoding(const char* loadtype) {
    if (loadtype == nullptr) return CertificateEncoding::Automatic;
    switch (loadtype[0]) {
        case 'A':
        case 'a':
            return CertificateEncoding::Automatic;
        case 'P':
        case 'p':
            return CertificateEncoding::Pem;
        case 'D':
        case 'd':
            return CertificateEncoding::Der;
        default:
            return CertificateEncoding::Unknown;
    }
}

X509Ptr readDerCertificate(const char* path, int& err) {
    Bytes bytes;
    err = readFileToRam(path, bytes);
    if (err != 0) return nullptr;
    if (bytes.empty()) {
        err = 16;
        return nullptr;
    }
    // d2i_X509 moves the pointer it is given past what it parsed, so it gets a separate cursor.
    const unsigned char* cursor = bytes.data();
    X509Ptr cert(d2i_X509(nullptr, &cursor, long(bytes.size())));
    if (!cert) err = 1;
    return cert;
}

}  // namespace

X509Ptr loadX509File(const char* path, int& err, const char* loadtype) {
    err = 0;
    if (path == nullptr) {
        err = 8;
        return nullptr;
    }
    const CertificateEncoding encoding = certificateEncoding(loadtype);
    if (encoding == CertificateEncoding::Unknown) {
        err = 4;
        return nullptr;
    }
    if (encoding != CertificateEncoding::Der) {
        BioPtr file(BIO_new_file(path, "r"));
        if (!file) {
            err = 7;
            return nullptr;
        }
        X509Ptr cert(PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
        // A failed PEM read ends here for the PEM type, whereas the automatic type goes on to open
        // the file again as DER.
        if (cert || encoding == CertificateEncoding::Pem) return cert;
        // Drops the errors queued by the failed PEM attempt, which would otherwise remain after a
        // successful DER read.
        ERR_clear_error();
    }
    return readDerCertificate(path, err);
}

PublicKeyPtr loadPublicKeyFile(const char* path, int& err) {
    err = 0;
    if (path == nullptr) {
        err = 8;
        return nullptr;
    }
    BioPtr file(BIO_new_file(path, "rb"));
    if (!file) {
        err = 7;
        return nullptr;
    }
    // Expects a PUBLIC KEY block; a PEM certificate is refused here with code 1.
    PublicKeyPtr key(PEM_read_bio_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    if (!key) err = 1;
    return key;
}

PublicKeyPtr loadCertificatePublicKey(const char* path, int& err) {
    X509Ptr cert = loadX509File(path, err, "AUTO");
    if (err != 0) return nullptr;
    // X509_get_pubkey returns a reference of its own, so the key stays valid after cert is freed
    // on return.
    PublicKeyPtr key(cert ? X509_get_pubkey(cert.get()) : nullptr);
    if (!key) err = 1;
    return key;
}

}  // namespace nadrel
