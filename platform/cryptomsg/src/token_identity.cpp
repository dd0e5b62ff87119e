/*
 * Opens a signing identity on a PKCS#11 token through libp11. openToken loads the module, finds
 * the slot by its token label, logs in and lists certificates and keys, each step needing the one
 * before. The first suitable certificate whose private key is found by an equal id becomes the
 * signing one. The module object moves into the Impl, so the connection lasts as long as the key.
 */
#include <openssl/err.h>
#include <openssl/types.h>

// libp11's header names two method types that OpenSSL declares only with its deprecated API;
// we use neither, so incomplete declarations are enough.
typedef struct rsa_meth_st RSA_METHOD;
typedef struct ec_key_method_st EC_KEY_METHOD;
#include <libp11.h>

#include <cstring>

#include "cryptomsg/last_error.h"
#include "signing_session.h"

namespace cryptomsg::detail {

namespace {

class Pkcs11Module : public TokenConnection {
  public:
    Pkcs11Module() : ctx_(PKCS11_CTX_new()) {}
    // The order matters: releasing the slots needs the loaded module, and unloading needs the
    // context.
    ~Pkcs11Module() override {
        if (!ctx_) return;
        if (slots_) PKCS11_release_all_slots(ctx_, slots_, slotCount_);
        if (loaded_) PKCS11_CTX_unload(ctx_);
        PKCS11_CTX_free(ctx_);
    }
    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

    bool load(const std::string& modulePath) {
        // loaded_ is set before the slots are listed, so the destructor unloads the module even if
        // the listing fails.
        loaded_ = ctx_ && PKCS11_CTX_load(ctx_, modulePath.c_str()) == 0;
        return loaded_ && PKCS11_enumerate_slots(ctx_, &slots_, &slotCount_) == 0;
    }

    PKCS11_SLOT* slotWithToken(const std::string& label) const {
        for (unsigned i = 0; i < slotCount_; ++i) {
            PKCS11_SLOT* slot = &slots_[i];
            if (slot->token && slot->token->initialized && slot->token->label &&
                label == slot->token->label)
                return slot;
        }
        return nullptr;
    }

  private:
    PKCS11_CTX* ctx_ = nullptr;
    PKCS11_SLOT* slots_ = nullptr;
    unsigned slotCount_ = 0;
    bool loaded_ = false;
};

bool sameId(const unsigned char* id, std::size_t length, const std::vector<uint8_t>& wanted) {
    // Two empty ids are equal; memcmp is skipped for them, as the pointers may be null.
    return length == wanted.size() && (length == 0 || std::memcmp(id, wanted.data(), length) == 0);
}

}  // namespace

std::unique_ptr<SigningSession::Impl> openToken(const TokenIdentity& identity,
                                                const SecretSource& secret, SigningError& error) {
    error = SigningError::IdentityUnavailable;
    auto module = std::make_unique<Pkcs11Module>();
    if (!module->load(identity.modulePath)) {
        setLastError(ErrorCode::FileNotFound);
        return nullptr;
    }
    PKCS11_SLOT* slot = module->slotWithToken(identity.tokenLabel);
    if (!slot) {
        setLastError(ErrorCode::NotFound);
        return nullptr;
    }
    auto pin = secret.obtain("PIN of token " + identity.tokenLabel);
    // The 0 logs in as the ordinary user, not as the security officer.
    if (!pin || PKCS11_login(slot, 0, pin->c_str()) != 0) {
        setLastError(ErrorCode::InvalidParameter);
        return nullptr;
    }

    // The token is open from here on, so a failure now concerns its certificates and no longer the
    // identity.
    error = SigningError::CertificatesUnavailable;
    PKCS11_CERT* certs = nullptr;
    unsigned certCount = 0;
    PKCS11_KEY* keys = nullptr;
    unsigned keyCount = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &certCount) != 0 ||
        PKCS11_enumerate_keys(slot->token, &keys, &keyCount) != 0) {
        setLastError(ErrorCode::Fail);
        return nullptr;
    }
    auto impl = std::make_unique<SigningSession::Impl>();
    for (unsigned c = 0; c < certCount; ++c) {
        if (!certs[c].x509) continue;
        impl->certificates.push_back(Certificate::share(certs[c].x509));
        // Later certificates are still collected, but no longer considered for signing.
        if (impl->signingIndex) continue;
        if (!identity.keyId.empty() && !sameId(certs[c].id, certs[c].id_len, identity.keyId))
            continue;
        const std::vector<uint8_t> certId(certs[c].id, certs[c].id + certs[c].id_len);
        for (unsigned k = 0; k < keyCount; ++k) {
            if (!keys[k].isPrivate || !sameId(keys[k].id, keys[k].id_len, certId)) continue;
            impl->privateKey.reset(PKCS11_get_private_key(&keys[k]));
            // The index counts collected certificates, not c: if certs[0] has no x509, certs[1]
            // gets index 0.
            if (impl->privateKey) impl->signingIndex = impl->certificates.size() - 1;
            // Only the first private key with this id is tried; if it cannot be fetched, the
            // search goes on with the next certificate.
            break;
        }
    }
    impl->token = std::move(module);
    return impl;
}

}  // namespace cryptomsg::detail
