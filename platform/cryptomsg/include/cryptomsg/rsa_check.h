// SHA-1 with RSA PKCS#1 v1.5 signature checks. The platform keeps signatures as
// little-endian blobs (the byte order reversed against the PKCS#1 octet string); the checks
// here take them in that order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "cryptomsg/certificate.h"

namespace cryptomsg {

using Sha1Digest = std::array<uint8_t, 20>;

// nullopt (last error set) when the digest cannot be computed.
std::optional<Sha1Digest> sha1(std::span<const uint8_t> data);

enum class SignatureCheck { Verified, Rejected, Failed };

class RsaPublicKey {
  public:
    // nullopt (last error set) when the certificate has no RSA public key.
    static std::optional<RsaPublicKey> fromCertificate(const Certificate& certificate);

    // Rejected when the blob is not the signature of the digest under this key (a wrong
    // length included); Failed when the check itself cannot run.
    SignatureCheck verifySha1LittleEndian(const Sha1Digest& digest,
                                          std::span<const uint8_t> signatureBlob) const;

  private:
    explicit RsaPublicKey(Certificate certificate) : certificate_(std::move(certificate)) {}
    Certificate certificate_;
};

}  // namespace cryptomsg
