// Owning pointers for the OpenSSL objects the library creates.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace nadrel {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* object) const { Free(object); }
};

template <typename T, void (*Free)(T*)>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

using X509Ptr = OpenSslPtr<X509, X509_free>;
using Pkcs7Ptr = OpenSslPtr<PKCS7, PKCS7_free>;
using BioPtr = OpenSslPtr<BIO, BIO_free_all>;
using PublicKeyPtr = OpenSslPtr<EVP_PKEY, EVP_PKEY_free>;
using StorePtr = OpenSslPtr<X509_STORE, X509_STORE_free>;
using StoreContextPtr = OpenSslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;
using DigestContextPtr = OpenSslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;

// A stack of certificates that does not own the certificates in it.
struct CertificateListDeleter {
    void operator()(STACK_OF(X509) * list) const { sk_X509_free(list); }
};
using BorrowedCertificateList = std::unique_ptr<STACK_OF(X509), CertificateListDeleter>;

}  // namespace nadrel
