// Signing through a configured identity: a PKCS#12 file or a key on a PKCS#11 token. The
// passphrase or PIN comes from a prompt callback, a private file or an environment variable;
// it is wiped from memory after use and never written anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cryptomsg/certificate.h"

namespace cryptomsg {

struct Pkcs12Identity {
    std::filesystem::path file;
};

struct TokenIdentity {
    std::string modulePath;
    std::string tokenLabel;
    std::vector<uint8_t> keyId;  // empty: the first private key that has a certificate
};

using SigningIdentity = std::variant<Pkcs12Identity, TokenIdentity>;

// A passphrase or PIN; its bytes are wiped when it goes.
class Secret {
  public:
    explicit Secret(std::string text) : text_(std::move(text)) {}
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&&) = delete;
    Secret(const Secret&) = delete;
    ~Secret();
    const char* c_str() const { return text_.c_str(); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

class SecretSource {
  public:
    // Asked with a short description of what is wanted; nullopt means cancelled.
    using Prompt = std::function<std::optional<std::string>(const std::string& what)>;

    static SecretSource fromPrompt(Prompt prompt);
    // The file's first line. Refused unless it is a regular file owned by the user with no
    // permission for group or others (0600 or stricter).
    static SecretSource fromFile(std::filesystem::path path);
    static SecretSource fromEnvironment(std::string variable);

    std::optional<Secret> obtain(const std::string& what) const;

  private:
    std::variant<Prompt, std::filesystem::path, std::string> source_;
    explicit SecretSource(decltype(source_) source) : source_(std::move(source)) {}
};

enum class SigningError {
    IdentityUnavailable,      // file, module or token missing; secret refused or wrong
    CertificatesUnavailable,  // the identity's certificates cannot be listed
};

// An opened identity: its certificates, and the one whose private key is present.
class SigningSession {
  public:
    static std::unique_ptr<SigningSession> open(const SigningIdentity& identity,
                                                const SecretSource& secret, SigningError& error);
    struct Impl;
    explicit SigningSession(std::unique_ptr<Impl> impl);  // see open()
    ~SigningSession();

    const std::vector<Certificate>& certificates() const;
    // The certificate whose private key the identity holds; nullptr when there is none.
    const Certificate* signingCertificate() const;

    // An attached SignedData message in DER: SHA-1 digest, the signing certificate as the
    // only certificate, no CRLs, no signed attributes. nullopt (last error set) on failure.
    std::optional<std::vector<uint8_t>> signAttached(std::span<const uint8_t> content) const;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace cryptomsg
