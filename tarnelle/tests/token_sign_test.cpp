// Signing through a key on a PKCS#11 token: a SoftHSM token in a private folder, made and
// filled with the real tools by the test and removed after it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;
using tarnelle_test::readBytes;
using tarnelle_test::ScopedEnv;

// If this file is absent, ready stays false and each test of the suite fails in SetUp instead of
// being skipped.
const std::string kModule = "/usr/lib/softhsm/libsofthsm2.so";
const std::string kLabel = "tarnelle-token";
const std::string kPin = "246810";

class TokenSigning : public testing::Test {
  protected:
    // Runs once for the whole suite, so all its tests share one token and must not change what is
    // stored on it.
    static void SetUpTestSuite() {
        home = std::make_unique<tarnelle_test::TempDir>();
        // The token folder named in the configuration has to exist before the tool creates a token
        // in it.
        std::filesystem::create_directory(home->path() / "tokens");
        const std::string conf = home->file("softhsm2.conf");
        std::ofstream(conf) << "directories.tokendir = " << home->file("tokens") << "\n"
                            << "objectstore.backend = file\nlog.level = ERROR\n";
        // Set before the first tool runs, because the child processes inherit it. The variable
        // also stays set for the tests, where the module loaded into this process has to find the
        // same token.
        config = std::make_unique<ScopedEnv>("SOFTHSM2_CONF", conf);
        // The prefix ends with the option that takes a file name, so each step below adds its file
        // and its id. The steps are joined by &&, so the first failure skips the rest and leaves
        // ready false.
        const std::string tool = "pkcs11-tool --module " + kModule + " --token-label " + kLabel +
                                 " --login --pin " + kPin + " --write-object ";
        // A certificate without a key first, then the signer's key and certificate.
        ready = std::filesystem::exists(kModule) &&
                tarnelle_test::run("softhsm2-util --init-token --free --label " + kLabel +
                                   " --pin " + kPin + " --so-pin 135790 >/dev/null") == 0 &&
                tarnelle_test::run(tool + fixture("root-ca.der") +
                                   " --type cert --id 99 --label root >/dev/null") == 0 &&
                tarnelle_test::run(tool + fixture("signer-key.der") +
                                   " --type privkey --id 4b01 --label signer >/dev/null") == 0 &&
                tarnelle_test::run(tool + fixture("signer.der") +
                                   " --type cert --id 4b01 --label signer >/dev/null") == 0;
    }
    static void TearDownTestSuite() {
        // The variable is restored before the folder goes, so it never names a configuration file
        // that has been deleted.
        config.reset();
        home.reset();
    }
    // A fatal failure in SetUp keeps the test body from running, so a missing token is reported as
    // such and not as a signing error.
    void SetUp() override { ASSERT_TRUE(ready) << "the SoftHSM token could not be made"; }

    static inline std::unique_ptr<tarnelle_test::TempDir> home;
    static inline std::unique_ptr<ScopedEnv> config;
    static inline bool ready = false;

    tarnelle_test::TempDir work;
    // With the PKCS#12 variable removed, the module below is the only identity these tests
    // configure.
    ScopedEnv noFile{"TARNELLE_SIGN_PKCS12", std::nullopt};
    ScopedEnv module{"TARNELLE_SIGN_PKCS11_MODULE", kModule};
    ScopedEnv label{"TARNELLE_SIGN_TOKEN_LABEL", kLabel};
    ScopedEnv noSecretFile{"TARNELLE_SIGN_PIN_FILE", std::nullopt};
    ScopedEnv noSecret{"TARNELLE_SIGN_PIN", std::nullopt};
    const std::string input = pki("content.txt");
    std::string output() const { return work.file("signed.p7m"); }

    // Checks the fixture's own input and output: openssl must accept the signature against the
    // bundle and give back the same bytes, and the library must accept the file as well.
    void expectVerifiedByOpenssl() {
        const std::string back = work.file("content.back");
        EXPECT_EQ(tarnelle_test::run("openssl smime -verify -inform DER -binary -in '" + output() +
                                     "' -CAfile '" + pki("bundle.pem") + "' -out '" + back +
                                     "' 2>/dev/null"),
                  0);
        EXPECT_EQ(readBytes(back), readBytes(input));
        EXPECT_EQ(KX_Verify_File(output().c_str()), 0);
    }
};

TEST_F(TokenSigning, PinFromThePromptSignsWithTheKeysCertificate) {
    // With no key id given, signing has to find the usable pair on its own. The token also holds
    // certificate 99, which has no key, so simply taking the first certificate could pick the
    // wrong one.
    ScopedEnv anyKey("TARNELLE_SIGN_KEY_ID", std::nullopt);
    // The PIN is a namespace-level constant, so the lambda needs neither a capture nor a context.
    // Its 6 characters need a buffer of at least 7.
    KX_Sign_SetSecretPrompt(
        [](const char*, char* buf, int size, void*) {
            if (static_cast<int>(kPin.size()) >= size) return -1;
            std::memcpy(buf, kPin.c_str(), kPin.size() + 1);
            return static_cast<int>(kPin.size());
        },
        nullptr);
    const int result = KX_Sign_File(input.c_str(), output().c_str());
    // Removed before the assertion can leave the test. The prompt is asked before the environment,
    // so one left behind would give the right PIN to the "wrong PIN" case below.
    KX_Sign_SetSecretPrompt(nullptr, nullptr);
    ASSERT_EQ(result, 0);
    expectVerifiedByOpenssl();
}

TEST_F(TokenSigning, PinFromAPrivateFileAndAChosenKey) {
    const std::string pinFile = work.file("pin");
    // The stream closes with this statement, so the PIN is written before the mode is narrowed to
    // the owner.
    std::ofstream(pinFile) << kPin << "\n";
    ::chmod(pinFile.c_str(), 0600);
    ScopedEnv secret("TARNELLE_SIGN_PIN_FILE", pinFile);
    // The same hexadecimal text that was given to the tool with --id when the key and certificate
    // were stored.
    ScopedEnv key("TARNELLE_SIGN_KEY_ID", "4b01");
    ASSERT_EQ(KX_Sign_File(input.c_str(), output().c_str()), 0);
    expectVerifiedByOpenssl();
}

TEST_F(TokenSigning, FailuresOfTheIdentity) {
    struct Case {
        const char* what;
        std::string module;
        std::string label;
        std::string pin;
        std::optional<std::string> keyId;
        int expected;
    };
    // Only the id that exists as a certificate without a key gives 14; it relies on the object
    // with id 99 made in SetUpTestSuite. A bad PIN, token, module or id text gives 11.
    const Case cases[] = {
        {"wrong PIN", kModule, kLabel, "000000", std::nullopt, 11},
        {"unknown token", kModule, "no-such-token", kPin, std::nullopt, 11},
        {"missing module", "/nonexistent/module.so", kLabel, kPin, std::nullopt, 11},
        {"a key id whose certificate has no key", kModule, kLabel, kPin, std::string("99"), 14},
        {"a key id that is not hexadecimal", kModule, kLabel, kPin, std::string("zz"), 11},
    };
    for (const auto& c : cases) {
        // These locals hide the fixture members of the same name and override their values for one
        // round; at its end the members' settings are back for the next case.
        ScopedEnv module("TARNELLE_SIGN_PKCS11_MODULE", c.module);
        ScopedEnv label("TARNELLE_SIGN_TOKEN_LABEL", c.label);
        ScopedEnv secret("TARNELLE_SIGN_PIN", c.pin);
        ScopedEnv key("TARNELLE_SIGN_KEY_ID", c.keyId);
        EXPECT_EQ(KX_Sign_File(input.c_str(), output().c_str()), c.expected) << c.what;
    }
    // All the cases share this path, so no failure of the identity may create the output file.
    EXPECT_FALSE(std::filesystem::exists(output()));
}

}  // namespace
