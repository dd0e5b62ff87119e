// Our verdict on each envelope against OpenSSL's own command line, given the same bundle.
#include <gtest/gtest.h>

#include <string>

#include "nadrel.h"
#include "pki_fixture.h"

namespace {

using nadrel_test::pki;

// Every signer in turn, as the program checks an envelope: the signature, then the chain.
bool ourVerdict(const std::string& file, int& timeval) {
    const int signers = kx_PKCS7_totSigCerts_fn(pki(file).c_str(), nullptr);
    if (signers < 1) return false;
    bool passed = true;
    for (int i = 0; i < signers; ++i) {
        kx_globals_reset();
        const int result =
            kx_PKCS7_full_verification(pki(file).c_str(), pki("bundle.pem").c_str(), i, 1, 1);
        passed = passed && result == 0 && kx_cert_last_status() == 0;
        timeval = kx_cert_last_timeval();
    }
    return passed;
}

bool opensslVerdict(const std::string& file, const char* tool) {
    return nadrel_test::openssl(std::string(tool) + " -verify -inform DER -in " + pki(file) +
                                " -CAfile " + pki("bundle.pem") + " -out /dev/null") == 0;
}

TEST(PeerVerdict, SameVerdictAsOpenSsl) {
    struct Case {
        const char* file;
        const char* tool;
        bool passes;
    };
    const Case cases[] = {
        {"p7-sha256.der", "smime", true},
        {"p7-sha1.der", "smime", true},
        {"p7-two-signers.der", "smime", true},
        {"p7-ca-first.der", "smime", true},
        {"p7-signer-utf8.der", "smime", true},
        {"p7-gentime.der", "smime", true},
        {"cades.der", "cms", true},
        {"p7-tampered-content.der", "smime", false},
        {"p7-tampered-sig.der", "smime", false},
        {"cades-tampered-content.der", "cms", false},
        {"p7-no-certs.der", "smime", false},
        {"p7-self-signed.der", "smime", false},
        {"p7-forged.der", "smime", false},
        {"p7-other-root.der", "smime", false},
        {"p7-substituted.der", "smime", false},
    };
    for (const Case& c : cases) {
        int timeval = 0;
        EXPECT_EQ(ourVerdict(c.file, timeval), c.passes) << c.file;
        EXPECT_EQ(opensslVerdict(c.file, c.tool), c.passes) << c.file;
        if (c.passes) {
            EXPECT_EQ(timeval, -1) << c.file;
        }
    }
}

// Where OpenSSL refuses a certificate outside its validity period, the library notes the
// period and lets the check go on: the caller warns and decides.
TEST(PeerVerdict, ValidityPeriodIsNotedWhereOpenSslRefuses) {
    struct Case {
        const char* file;
        int timeval;
    };
    for (const Case& c : {Case{"p7-expired.der", 1}, Case{"p7-not-yet-valid.der", 2}}) {
        int timeval = 0;
        EXPECT_TRUE(ourVerdict(c.file, timeval)) << c.file;
        EXPECT_EQ(timeval, c.timeval) << c.file;
        EXPECT_FALSE(opensslVerdict(c.file, "smime")) << c.file;
    }
}

}  // namespace
