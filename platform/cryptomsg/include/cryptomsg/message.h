// Signed messages (PKCS#7 / CMS SignedData): decoding, content, signers and certificates,
// and verification of one signer with a certificate.
#pragma once

#include <openssl/cms.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cryptomsg/certificate.h"

namespace cryptomsg {

class SignedMessage {
  public:
    // DER, BER (indefinite lengths included) or PEM ("PKCS7", "CMS"). nullopt (last error
    // set) when the bytes are not such a message.
    static std::optional<SignedMessage> decode(std::span<const uint8_t> bytes);

    // The attached content; nullopt (last error set) for a detached message.
    std::optional<std::vector<uint8_t>> content() const;

    std::size_t signerCount() const;
    // nullopt (last error set) when there is no signer of that index.
    std::optional<SignerId> signerId(std::size_t index) const;
    std::vector<Certificate> certificates() const;

    // Verifies the signer that the certificate names (by issuer and serial or by key
    // identifier) with that certificate's public key: its signature and, when it carries
    // signed attributes, the content digest among them. No chain, trust or time check.
    // False (last error set) when the message has no such signer or it does not verify.
    bool verifySigner(const Certificate& certificate) const;

  private:
    explicit SignedMessage(std::shared_ptr<CMS_ContentInfo> cms) : cms_(std::move(cms)) {}
    std::shared_ptr<CMS_ContentInfo> cms_;
};

}  // namespace cryptomsg
