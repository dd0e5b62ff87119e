/*
 * Opens a signing identity from a PKCS#12 file or a token and signs content with it. open leaves
 * the work to one of two loaders, whose Impl the session then owns. signAttached needs both a
 * signing certificate and a private key, and returns DER with the content inside.
 */
#include "signing_session.h"

#include <openssl/err.h>

#include "cryptomsg/last_error.h"

namespace cryptomsg {

using namespace detail;

SigningSession::SigningSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here because destroying the unique_ptr needs the full definition of Impl.
SigningSession::~SigningSession() = default;

std::unique_ptr<SigningSession> SigningSession::open(const SigningIdentity& identity,
                                                     const SecretSource& secret,
                                                     SigningError& error) {
    std::unique_ptr<Impl> impl;
    if (const auto* file = std::get_if<Pkcs12Identity>(&identity))
        impl = openPkcs12(*file, secret, error);
    else
        impl = openToken(std::get<TokenIdentity>(identity), secret, error);
    ERR_clear_error();
    if (!impl) return nullptr;
    return std::make_unique<SigningSession>(std::move(impl));
}

const std::vector<Certificate>& SigningSession::certificates() const { return impl_->certificates; }

// The pointer leads into the session's own vector, so it must not be used after the session is
// gone.
const Certificate* SigningSession::signingCertificate() const {
    if (!impl_->signingIndex) return nullptr;
    return &impl_->certificates[*impl_->signingIndex];
}

std::optional<std::vector<uint8_t>> SigningSession::signAttached(
    std::span<const uint8_t> content) const {
    const Certificate* certificate = signingCertificate();
    if (!certificate || !impl_->privateKey) {
        setLastError(ErrorCode::NoKey);
        return std::nullopt;
    }
    // BINARY signs the bytes without converting line ends. NOATTR puts the signature directly over
    // the content, the case verifySigner handles without attributes.
    constexpr unsigned flags = CMS_BINARY | CMS_NOATTR | CMS_NOSMIMECAP;
    // CMS_sign has no parameter for the digest, so PARTIAL starts an unfinished structure, the
    // signer is added with SHA-1, and CMS_final takes in the content and signs.
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL));
    BioPtr data = memoryBio(content);
    bool ok = cms && data &&
              CMS_add1_signer(cms.get(), certificate->get(), impl_->privateKey.get(), EVP_sha1(),
                              flags) != nullptr &&
              CMS_final(cms.get(), data.get(), nullptr, flags) == 1;
    std::vector<uint8_t> der;
    if (ok) der = toDer(cms.get(), i2d_CMS_ContentInfo);
    ERR_clear_error();
    if (der.empty()) {
        setLastError(ErrorCode::Fail);
        return std::nullopt;
    }
    return der;
}

}  // namespace cryptomsg
