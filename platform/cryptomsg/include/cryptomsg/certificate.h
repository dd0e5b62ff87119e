// Certificates, the issuer-and-serial (or key identifier) that names a signer's certificate,
// and certificate stores read from files or taken from a message.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cryptomsg {

// How a signer names its certificate: the issuer's name and the serial number, or (for
// signers identified by key) the subject key identifier.
struct SignerId {
    std::vector<uint8_t> issuerDer;  // DER of the issuer's Name; empty for a key identifier
    std::vector<uint8_t> serialDer;  // DER of the serial INTEGER; empty for a key identifier
    std::vector<uint8_t> keyId;      // empty for issuer and serial

    // A flat, self-describing byte form, so a copy can live in one plain heap block.
    std::vector<uint8_t> encode() const;
    static std::optional<SignerId> decode(std::span<const uint8_t> bytes);
};

enum class TimeValidity : int { NotYetValid = -1, Valid = 0, Expired = 1 };

// A shared, immutable certificate.
class Certificate {
  public:
    static Certificate adopt(X509* owned);     // takes the reference given
    static Certificate share(X509* borrowed);  // takes a reference of its own

    X509* get() const { return x509_.get(); }

    // The platform's simple display name: the subject's first common name, else its first
    // organisational unit, organisation or e-mail address, else the first e-mail address of
    // the alternative names, else the first attribute of the name; empty when there is none.
    // Cut to at most maxBytes bytes without splitting a UTF-8 sequence.
    std::string simpleDisplayName(std::size_t maxBytes) const;
    SignerId issuerAndSerial() const;
    bool matches(const SignerId& id) const;
    TimeValidity timeValidity() const;  // at the current time

  private:
    explicit Certificate(std::shared_ptr<X509> x509) : x509_(std::move(x509)) {}
    std::shared_ptr<X509> x509_;
};

// The certificates of one source, in their order there.
class CertStore {
  public:
    CertStore() = default;
    explicit CertStore(std::vector<Certificate> certificates)
        : certificates_(std::move(certificates)) {}

    // A file of one DER certificate, a DER PKCS#7 message, or PEM text with any number of
    // certificates (or PKCS#7 blocks). nullopt (last error set) when it cannot be read or
    // is none of these.
    static std::optional<CertStore> fromFile(const std::filesystem::path& path);

    const std::vector<Certificate>& certificates() const { return certificates_; }
    const Certificate* first() const;
    const Certificate* find(const SignerId& id) const;

  private:
    std::vector<Certificate> certificates_;
};

}  // namespace cryptomsg
