/*
 * Opens a PKCS#12 file as a signing identity. The file is read and decoded before the passphrase
 * is asked for, so an unreadable file causes no prompt. The key and the certificates then move
 * into an Impl, and the first certificate that fits the key is marked as the signing one.
 */
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include "cryptomsg/last_error.h"
#include "file_bytes.h"
#include "signing_session.h"

namespace cryptomsg::detail {

namespace {

struct Pkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};

}  // namespace

std::unique_ptr<SigningSession::Impl> openPkcs12(const Pkcs12Identity& identity,
                                                 const SecretSource& secret, SigningError& error) {
    error = SigningError::IdentityUnavailable;
    auto bytes = readFileBytes(identity.file);
    if (!bytes) return nullptr;
    const unsigned char* in = bytes->data();
    std::unique_ptr<PKCS12, Pkcs12Free> p12(
        d2i_PKCS12(nullptr, &in, static_cast<long>(bytes->size())));
    if (!p12) {
        setLastError(ErrorCode::BadEncode);
        return nullptr;
    }
    auto passphrase = secret.obtain("passphrase of " + identity.file.string());
    if (!passphrase) {
        setLastError(ErrorCode::InvalidParameter);
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* keyCertificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    // On failure PKCS12_parse leaves nothing for the caller to free.
    if (PKCS12_parse(p12.get(), passphrase->c_str(), &key, &keyCertificate, &others) != 1) {
        setLastError(ErrorCode::BadKey);
        return nullptr;
    }
    auto impl = std::make_unique<SigningSession::Impl>();
    impl->privateKey.reset(key);
    X509StackPtr rest(others);
    // The certificate found for the key goes first, so it is also the first one tried below.
    if (keyCertificate) impl->certificates.push_back(Certificate::adopt(keyCertificate));
    while (rest && sk_X509_num(rest.get()) > 0)
        impl->certificates.push_back(Certificate::adopt(sk_X509_shift(rest.get())));
    // Without a match signingIndex stays unset and the identity is still returned; signAttached
    // then reports NoKey.
    for (std::size_t i = 0; key && i < impl->certificates.size(); ++i) {
        if (X509_check_private_key(impl->certificates[i].get(), key) == 1) {
            impl->signingIndex = i;
            break;
        }
    }
    return impl;
}

}  // namespace cryptomsg::detail
