// Signing through a PKCS#12 identity; every signed file is checked by `openssl smime -verify`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;
using tarnelle_test::readBytes;
using tarnelle_test::ScopedEnv;

// The shared checks of a signed file: OpenSSL verifies it against the test bundle and gets
// the input back; it is SHA-1, attached, with the signer's certificate as its only one.
void expectSignedByTestSigner(const tarnelle_test::TempDir& dir, const std::string& signedFile,
                              const std::string& input) {
    // Both scratch files go into the caller's temporary folder, so they vanish with it.
    const std::string content = dir.file("content.back");
    EXPECT_EQ(tarnelle_test::run("openssl smime -verify -inform DER -binary -in '" + signedFile +
                                 "' -CAfile '" + pki("bundle.pem") + "' -out '" + content +
                                 "' 2>/dev/null"),
              0);
    // No separate content is given to openssl above, so the bytes it wrote can only have come from
    // inside the signed file. Equality therefore proves that the content is attached and
    // unchanged.
    EXPECT_EQ(readBytes(content), readBytes(input));
    const std::string print = dir.file("print.txt");
    // A failing ASSERT here leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(tarnelle_test::run("openssl cms -cmsout -print -inform DER -in '" + signedFile +
                                 "' > '" + print + "'"),
              0);
    const auto printed = readBytes(print);
    const std::string text(printed.begin(), printed.end());
    EXPECT_NE(text.find("algorithm: sha1 "), std::string::npos);
    const auto attributes = text.find("signedAttrs:");
    ASSERT_NE(attributes, std::string::npos);
    // The 12 is the length of "signedAttrs:". The first character after it that is neither a space
    // nor a newline must be the start of "<ABSENT>", so the signature carries no signed
    // attributes. If attributes were printed instead, the two positions would differ.
    EXPECT_EQ(text.find_first_not_of(" \n", attributes + 12), text.find("<ABSENT>", attributes));
    std::size_t certificates = 0;
    // Moving on by one after each hit keeps find from returning the same place forever.
    for (std::size_t at = 0; (at = text.find("cert_info:", at)) != std::string::npos; ++at)
        ++certificates;
    EXPECT_EQ(certificates, 1u);
    EXPECT_NE(text.find("subject: C=IT, O=Test Company, OU=Legal Office, CN=Test Signer"),
              std::string::npos);
    // The library must also accept its own output, besides the independent check by openssl.
    EXPECT_EQ(KX_Verify_File(signedFile.c_str()), 0);
}

std::string privateFile(const tarnelle_test::TempDir& dir, const std::string& name,
                        const std::string& text, mode_t mode) {
    const std::string path = dir.file(name);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the mode is changed and the file is read. The added newline means that the signing code has
    // to leave the line end out of the secret.
    std::ofstream(path) << text << "\n";
    ::chmod(path.c_str(), mode);
    return path;
}

// Each test starts with the PKCS#12 identity set and both secret variables removed, so nothing
// from the caller's environment can supply a passphrase. Tests then put their own ScopedEnv on
// top; being local, it is undone before these members restore the outer values.
class Pkcs12Signing : public testing::Test {
  protected:
    tarnelle_test::TempDir dir;
    ScopedEnv identity{"TARNELLE_SIGN_PKCS12", fixture("signer.p12")};
    ScopedEnv noSecretFile{"TARNELLE_SIGN_PIN_FILE", std::nullopt};
    ScopedEnv noSecret{"TARNELLE_SIGN_PIN", std::nullopt};
    const std::string input = pki("content.txt");
    const std::string passphrase = "p12 test passphrase";
    std::string output() const { return dir.file("signed.p7m"); }
};

TEST_F(Pkcs12Signing, PassphraseFromAPrivateFile) {
    // Mode 0600 is the accepted counterpart of the 0644 file that RefusedSecretsAndMissingFiles
    // expects to be refused.
    ScopedEnv file("TARNELLE_SIGN_PIN_FILE", privateFile(dir, "pass", passphrase, 0600));
    ASSERT_EQ(KX_Sign_File(input.c_str(), output().c_str()), 0);
    expectSignedByTestSigner(dir, output(), input);
}

TEST_F(Pkcs12Signing, PassphraseFromTheEnvironmentSignsABinaryFile) {
    ScopedEnv secret("TARNELLE_SIGN_PIN", passphrase);
    // Content that is not plain text shows whether signing keeps the bytes as they are, without
    // any conversion of line ends.
    const std::string binary = pki("rsa-data.bin");
    ASSERT_EQ(KX_Sign_File(binary.c_str(), output().c_str()), 0);
    expectSignedByTestSigner(dir, output(), binary);
}

TEST_F(Pkcs12Signing, PassphraseFromThePromptComesFirst) {
    // A wrong passphrase in the environment makes the order visible: signing can only succeed if
    // the prompt is asked before this variable is used.
    ScopedEnv wrong("TARNELLE_SIGN_PIN", "not the passphrase");
    struct Answer {
        std::string text;
        std::string asked;
    } answer{passphrase, ""};
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the context pointer. The answer object must stay alive for as long as the prompt is
    // set.
    KX_Sign_SetSecretPrompt(
        [](const char* what, char* buf, int size, void* context) {
            auto* a = static_cast<Answer*>(context);
            a->asked = what;
            // The terminator needs room too. The passphrase has 19 characters, so a size of 19 is
            // refused and 20 is enough; the returned length, 19, leaves the terminator out.
            if (static_cast<int>(a->text.size()) >= size) return -1;
            std::memcpy(buf, a->text.c_str(), a->text.size() + 1);
            return static_cast<int>(a->text.size());
        },
        &answer);
    const int result = KX_Sign_File(input.c_str(), output().c_str());
    // The prompt is removed before the result is asserted, because a failing ASSERT leaves the
    // test and would otherwise keep a pointer to the dead answer object for later tests.
    KX_Sign_SetSecretPrompt(nullptr, nullptr);
    ASSERT_EQ(result, 0);
    EXPECT_NE(answer.asked.find("signer.p12"), std::string::npos) << answer.asked;
    expectSignedByTestSigner(dir, output(), input);
}

TEST_F(Pkcs12Signing, RefusedSecretsAndMissingFiles) {
    struct Case {
        const char* what;
        std::optional<std::string> secretFile;
        std::optional<std::string> secret;
        std::string input;
        std::string output;
        int expected;
    };
    // The codes separate the causes: 11 for a secret that is refused, wrong or absent, 10 for an
    // input that cannot be read and 17 for an output that cannot be written. The first case holds
    // the right passphrase, so only the mode of its file can be the reason for the refusal.
    const Case cases[] = {
        {"secret file readable by others", privateFile(dir, "open", passphrase, 0644), std::nullopt,
         input, output(), 11},
        {"wrong passphrase", std::nullopt, std::string("wrong"), input, output(), 11},
        {"no secret at all", std::nullopt, std::nullopt, input, output(), 11},
        {"missing input", std::nullopt, passphrase, fixture("no-such-input"), output(), 10},
        {"unwritable output", std::nullopt, passphrase, input, dir.file("no/such/dir/out"), 17},
    };
    for (const auto& c : cases) {
        ScopedEnv file("TARNELLE_SIGN_PIN_FILE", c.secretFile);
        ScopedEnv secret("TARNELLE_SIGN_PIN", c.secret);
        EXPECT_EQ(KX_Sign_File(c.input.c_str(), c.output.c_str()), c.expected) << c.what;
    }
    // The first four cases aim at this path, so none of those failures may leave an output file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST(Signing, NoConfiguredIdentity) {
    ScopedEnv noFile("TARNELLE_SIGN_PKCS12", std::nullopt);
    ScopedEnv noModule("TARNELLE_SIGN_PKCS11_MODULE", std::nullopt);
    tarnelle_test::TempDir dir;
    // Having neither identity source gives the same 11 as an identity whose secret does not work.
    EXPECT_EQ(KX_Sign_File(pki("content.txt").c_str(), dir.file("out").c_str()), 11);
}

}  // namespace
