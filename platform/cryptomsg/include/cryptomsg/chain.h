// Certificate chains built against the system's trust anchors (OpenSSL's default
// certificate file and directory, which SSL_CERT_FILE and SSL_CERT_DIR override), reported
// in the platform's trust-status layout: error bits and info bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cryptomsg/certificate.h"

namespace cryptomsg {

namespace trust_error {
constexpr uint32_t NotTimeValid = 0x1;
constexpr uint32_t NotTimeNested = 0x2;
constexpr uint32_t Revoked = 0x4;
constexpr uint32_t NotSignatureValid = 0x8;
constexpr uint32_t NotValidForUsage = 0x10;
constexpr uint32_t UntrustedRoot = 0x20;
constexpr uint32_t RevocationStatusUnknown = 0x40;
constexpr uint32_t Cyclic = 0x80;
constexpr uint32_t InvalidExtension = 0x100;
constexpr uint32_t InvalidPolicyConstraints = 0x200;
constexpr uint32_t InvalidBasicConstraints = 0x400;
constexpr uint32_t InvalidNameConstraints = 0x800;
constexpr uint32_t NotSupportedNameConstraint = 0x1000;
constexpr uint32_t NotDefinedNameConstraint = 0x2000;
constexpr uint32_t NotPermittedNameConstraint = 0x4000;
constexpr uint32_t ExcludedNameConstraint = 0x8000;
constexpr uint32_t PartialChain = 0x10000;
}  // namespace trust_error

namespace trust_info {
constexpr uint32_t ExactMatchIssuer = 0x1;  // the authority key identifier names issuer and serial
constexpr uint32_t KeyMatchIssuer = 0x2;    // the authority key identifier matches the issuer's key
constexpr uint32_t NameMatchIssuer = 0x4;   // the issuer was found by name only
constexpr uint32_t SelfSigned = 0x8;
}  // namespace trust_info

struct ChainStatus {
    uint32_t errorBits = 0;  // every error met anywhere in the chain
    uint32_t infoBits = 0;   // the info bits that every element of the chain shares
    uint32_t simpleChainCount = 1;
    uint32_t elementCount = 0;
};

// Holds the trust anchors; build() may be called any number of times.
class ChainEngine {
  public:
    // nullopt (last error set) when the trust anchors cannot be set up.
    static std::optional<ChainEngine> create();

    // Builds the chain of the certificate at the current time, for no particular usage,
    // with the given certificates as untrusted intermediates (the certificate's own store).
    // No revocation check. nullopt (last error set) when no chain can be attempted.
    std::optional<ChainStatus> build(const Certificate& certificate,
                                     std::span<const Certificate> untrusted = {}) const;

  private:
    explicit ChainEngine(std::shared_ptr<X509_STORE> anchors) : anchors_(std::move(anchors)) {}
    std::shared_ptr<X509_STORE> anchors_;
};

}  // namespace cryptomsg
