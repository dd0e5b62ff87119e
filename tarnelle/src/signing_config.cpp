/*
 * Works out, from environment variables and an optional registered prompt, which identity signs
 * and where its secret comes from. The two answers are independent: configuredIdentity picks a
 * PKCS#12 file or a token, and configuredSecret picks a prompt, a file or a variable. Nothing is
 * cached except the prompt, so a changed variable takes effect at the next call. The prompt and
 * its context are shared by all threads and guarded by one mutex.
 */
#include "signing_config.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tarnelle {

namespace {

constexpr char kPkcs12Variable[] = "TARNELLE_SIGN_PKCS12";
constexpr char kModuleVariable[] = "TARNELLE_SIGN_PKCS11_MODULE";
constexpr char kTokenVariable[] = "TARNELLE_SIGN_TOKEN_LABEL";
constexpr char kKeyIdVariable[] = "TARNELLE_SIGN_KEY_ID";
constexpr char kSecretFileVariable[] = "TARNELLE_SIGN_PIN_FILE";
constexpr char kSecretVariable[] = "TARNELLE_SIGN_PIN";
constexpr int kSecretCapacity = 256;

struct RegisteredPrompt {
    KX_SecretPrompt prompt = nullptr;
    void* context = nullptr;
};

std::mutex promptMutex;
RegisteredPrompt registeredPrompt;

// An unset variable and an empty one look the same to the callers.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<std::vector<uint8_t>> fromHex(const std::string& hex) {
    // Each byte needs two digits: "0a1F" gives 0a 1f, while "0a1" is refused. An empty text gives
    // no bytes and is no error, which keeps the key id optional.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

std::optional<std::string> askPrompt(RegisteredPrompt registered, const std::string& what) {
    std::vector<char> buffer(kSecretCapacity, '\0');
    const int length =
        registered.prompt(what.c_str(), buffer.data(), kSecretCapacity, registered.context);
    std::optional<std::string> answer;
    // A length of 256 is refused because the NUL needs a place, so 255 is the longest answer. A
    // negative length is a cancelled prompt and leaves the answer empty.
    if (length >= 0 && length < kSecretCapacity) {
        answer.emplace();
        answer->reserve(kSecretCapacity);  // one buffer, which the secret's owner wipes
        answer->assign(buffer.data(), static_cast<std::size_t>(length));
    }
    // Runs after a cancelled prompt too, as the callback may have written part of a secret.
    // OPENSSL_cleanse is used because a plain memset before release may be optimised away.
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return answer;
}

}  // namespace

std::optional<cryptomsg::SigningIdentity> configuredIdentity() {
    // The PKCS#12 file wins; the token variables are then not read.
    if (std::string file = environment(kPkcs12Variable); !file.empty())
        return cryptomsg::Pkcs12Identity{file};
    std::string module = environment(kModuleVariable);
    std::string label = environment(kTokenVariable);
    // A token needs both module and label, whereas a missing key id passes as an empty one.
    if (module.empty() || label.empty()) return std::nullopt;
    auto keyId = fromHex(environment(kKeyIdVariable));
    if (!keyId) return std::nullopt;
    return cryptomsg::TokenIdentity{std::move(module), std::move(label), std::move(*keyId)};
}

cryptomsg::SecretSource configuredSecret() {
    RegisteredPrompt registered;
    {
        // The pair is copied under the lock and the prompt runs later without it, so a prompt may
        // itself call KX_Sign_SetSecretPrompt without deadlock. The copied context must stay valid
        // while the returned source can still ask.
        std::lock_guard lock(promptMutex);
        registered = registeredPrompt;
    }
    if (registered.prompt)
        return cryptomsg::SecretSource::fromPrompt(
            [registered](const std::string& what) { return askPrompt(registered, what); });
    if (std::string file = environment(kSecretFileVariable); !file.empty())
        return cryptomsg::SecretSource::fromFile(file);
    return cryptomsg::SecretSource::fromEnvironment(kSecretVariable);
}

void setSecretPrompt(KX_SecretPrompt prompt, void* context) {
    std::lock_guard lock(promptMutex);
    // Both fields change under one lock, so no reader pairs a new prompt with an old context.
    registeredPrompt = {prompt, context};
}

}  // namespace tarnelle
