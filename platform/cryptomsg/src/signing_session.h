// What an opened signing identity holds, shared by the PKCS#12 and the token loaders.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "cryptomsg/signing.h"
#include "openssl_handles.h"

namespace cryptomsg {

// Keeps a loaded PKCS#11 module and its slots alive while its keys are in use.
class TokenConnection {
  public:
    virtual ~TokenConnection() = default;
};

struct SigningSession::Impl {
    std::unique_ptr<TokenConnection> token;  // declared first: outlives the key below
    detail::PkeyPtr privateKey;
    std::vector<Certificate> certificates;
    std::optional<std::size_t> signingIndex;
};

namespace detail {

std::unique_ptr<SigningSession::Impl> openPkcs12(const Pkcs12Identity& identity,
                                                 const SecretSource& secret, SigningError& error);
std::unique_ptr<SigningSession::Impl> openToken(const TokenIdentity& identity,
                                                const SecretSource& secret, SigningError& error);

}  // namespace detail
}  // namespace cryptomsg
