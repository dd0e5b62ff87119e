// Chain and time status of certificates, against trust anchors chosen by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;

// The returned string is built before the owner releases the C text with free, so the copy is
// taken in time. A null text becomes an empty string.
std::string takeText(char* text) {
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? text : "";
}

struct Status {
    int info;
    int error;
    int validity;
};

// Asks for the three kinds in the order of the struct's fields: 'C' gives the info bits, 'T' the
// error bits and 'V' the time validity. Swapping two calls would still compile.
Status statusOf(const std::string& path) {
    return {KX_Cert_GetStatus(path.c_str(), 'C'), KX_Cert_GetStatus(path.c_str(), 'T'),
            KX_Cert_GetStatus(path.c_str(), 'V')};
}

TEST(CertStatus, ChainsAgainstTheTestRoot) {
    // Must come before the first status call, so that chains end at this root and not at whatever
    // the machine trusts.
    tarnelle_test::TrustAnchors anchors(pki("root-ca.pem"));
    struct Case {
        std::string path;
        Status expected;
    };
    // Error 1 covers both an expired and a not yet valid chain; only the validity, 1 or -1, tells
    // them apart. Info 8 marks a self-signed certificate whether it is trusted or not: the root
    // has error 0, the other one 32. For an unknown issuer, the presence of its root in the file
    // decides between 32, untrusted root, and 0x10000, incomplete chain.
    const Case cases[] = {
        {fixture("signer-chain.pem"), {0, 0, 0}},
        {pki("root-ca.pem"), {8, 0, 0}},
        {fixture("expired-chain.pem"), {0, 1, 1}},
        {fixture("not-yet-chain.pem"), {0, 1, -1}},
        {pki("self-signed.pem"), {8, 32, 0}},
        {fixture("other-signer-with-root.pem"), {0, 32, 0}},
        {pki("other-signer.pem"), {0, 0x10000, 0}},
        {pki("signer.pem"), {0, 0x10000, 0}},  // the intermediate is nowhere to be found
    };
    for (const auto& c : cases) {
        const Status s = statusOf(c.path);
        EXPECT_EQ(s.info, c.expected.info) << c.path;
        EXPECT_EQ(s.error, c.expected.error) << c.path;
        EXPECT_EQ(s.validity, c.expected.validity) << c.path;
        // OpenSSL's own verdict as the peer: no error bits exactly when it accepts the chain.
        const int peer =
            tarnelle_test::run("openssl verify -CAfile '" + pki("root-ca.pem") + "' -untrusted '" +
                               c.path + "' '" + c.path + "' >/dev/null 2>&1");
        // Only acceptance is compared, since the exit status of openssl does not carry the same
        // error bits.
        EXPECT_EQ(peer == 0, c.expected.error == 0) << c.path;
    }
}

TEST(CertStatus, UntrustedRootAloneAndWithAnotherError) {
    // A different anchor than in the test above: the expired chain, which had only error 1 there,
    // now gets a second error bit.
    tarnelle_test::TrustAnchors anchors(pki("other-root.pem"));
    const int untrusted = KX_Cert_GetStatus(pki("self-signed.pem").c_str(), 'T');
    EXPECT_EQ(untrusted, 32);
    EXPECT_EQ(takeText(KX_Status2Descr(untrusted, 'T')),
              "Cert or chain is based on an untrusted root");

    const std::string expiredWithRoot = fixture("expired-chain.pem");
    const int both = KX_Cert_GetStatus(expiredWithRoot.c_str(), 'T');
    // The two bits add up to 0x10001. The descriptions are looked up by the whole value and not
    // bit by bit, so this combination has no text of its own.
    EXPECT_EQ(both, 0x10000 | 1);
    EXPECT_EQ(takeText(KX_Status2Descr(both, 'T')), "Status unknown");
}

TEST(CertStatus, MissingFileOrCertificateGivesMinusOne) {
    // 'X' is not one of the three kinds. Under 'V' the value -1 also stands for a certificate that
    // is not valid yet, as not-yet-chain.pem shows above.
    for (char kind : {'C', 'T', 'V', 'X'}) {
        EXPECT_EQ(KX_Cert_GetStatus(fixture("no-such-file.pem").c_str(), kind), -1) << kind;
        EXPECT_EQ(KX_Cert_GetStatus(pki("bundle-empty.pem").c_str(), kind), -1) << kind;
    }
    // Here the certificate can be read, so the unknown kind alone causes the -1.
    EXPECT_EQ(KX_Cert_GetStatus(pki("signer.pem").c_str(), 'X'), -1);
}

TEST(CertVerifyChain, NullCertificateAndStoredOutputs) {
    tarnelle_test::TrustAnchors anchors(pki("root-ca.pem"));
    // The value 77 is none of the results expected here, so an output that still holds it was not
    // written.
    uint32_t info = 77;
    uint32_t error = 77;
    int validity = 77;
    EXPECT_EQ(KX_Cert_VerifyChain(nullptr, &info, &validity, &error), -1);
    EXPECT_EQ(info, 77u);

    int err = -99;
    KX_CertStore* store = KX_CertStore_fromFile(&err, fixture("expired-chain.pem").c_str());
    KX_Cert* cert = KX_CertStore_getFirstCertContext(&err, store);
    // The return value 0 says that the chain was examined, not that it is good: this certificate
    // is expired, and that is told only by the outputs.
    EXPECT_EQ(KX_Cert_VerifyChain(cert, &info, &validity, &error), 0);
    EXPECT_EQ(validity, 1);
    EXPECT_EQ(error, 1u);
    // Each output pointer may be null when the caller does not need that value.
    EXPECT_EQ(KX_Cert_VerifyChain(cert, nullptr, nullptr, nullptr), 0);
    KX_Cert_Free(cert);
    KX_CertStore_Close(store);
}

TEST(CertChainPrintInfo, PrintsTheChainsTexts) {
    EXPECT_EQ(KX_certchain_printinfo(nullptr), -1);
    struct Case {
        uint32_t error;
        uint32_t info;
        std::string errorLine;
        std::string infoLine;
    };
    // The last case uses values that are no single known status: 33 is 32 + 1 and 3 is 2 + 1. Both
    // must lead to the fallback lines and not to the text of one of their bits.
    const Case cases[] = {
        {0, 0, "No error found for this certificate or chain.\n",
         "No information status reported.\n"},
        {32, 8, "Cert or chain is based on an untrusted root.\n",
         "This certificate is self-signed.\n"},
        {0x80000, 0x10000, "A CTL used to create this chain is not valid for usage.\n",
         "The certificate chain created is a complex chain.\n"},
        {33, 3, "ODD! Chain error status is set, but we do not know this kind of error.\n",
         "ODD! Status unclear for this certificate chain.\n"},
    };
    for (const auto& c : cases) {
        // The second field is the number of chains, which appears as "1 simple chains found" in
        // the expected text.
        const KX_CertChainContext chain{sizeof(KX_CertChainContext), 1, c.error, c.info};
        testing::internal::CaptureStdout();
        EXPECT_EQ(KX_certchain_printinfo(&chain), 0);
        // The size is taken from sizeof, so the expected text follows the structure's layout on
        // the platform. The error text starts on a new line, while the info text continues its
        // heading's line.
        const std::string expected = "The size of the chain context is " +
                                     std::to_string(sizeof(KX_CertChainContext)) +
                                     ". \n1 simple chains found.\n\nError status for the chain:\n" +
                                     c.errorLine + "Info status for the chain: " + c.infoLine;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
}

TEST(TestCertChain, WalksThePersonalCertificatesAndNeverEndsTheProcess) {
    tarnelle_test::TrustAnchors anchors(pki("root-ca.pem"));
    {
        // These two live only in the inner block, so their removal is undone before the PKCS#12
        // identity is set for the second run.
        tarnelle_test::ScopedEnv noFile("TARNELLE_SIGN_PKCS12", std::nullopt);
        tarnelle_test::ScopedEnv noModule("TARNELLE_SIGN_PKCS11_MODULE", std::nullopt);
        testing::internal::CaptureStdout();
        KX_test_certchain();
        // Without an identity the walk stops after its first line and simply returns to the
        // caller.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "A chain engine has been created.\n");
    }
    tarnelle_test::ScopedEnv file("TARNELLE_SIGN_PKCS12", fixture("signer.p12"));
    tarnelle_test::ScopedEnv secret("TARNELLE_SIGN_PIN", "p12 test passphrase");
    tarnelle_test::ScopedEnv noSecretFile("TARNELLE_SIGN_PIN_FILE", std::nullopt);
    testing::internal::CaptureStdout();
    KX_test_certchain();
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with" and does not scan the rest.
    EXPECT_EQ(out.rfind("A chain engine has been created.\nThe MY Store is open.\n---\n"
                        "Cert CN: Test Signer : certificate's time is valid.\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("---\nCert CN: Test Root CA : certificate's time is valid.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Info status for the chain: This certificate is self-signed.\n"
                       "Duplicated the chain.\n---\n"),
              std::string::npos);
    const std::string ending =
        "\nThere are no more certificates in the store. \nThe chain engine has been released.\n"
        "the cert chain demo ran to completion\n";
    // Without this guard a shorter output would make the unsigned subtraction below wrap around,
    // and substr would throw instead of giving a readable failure.
    ASSERT_GE(out.size(), ending.size());
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}

}  // namespace
