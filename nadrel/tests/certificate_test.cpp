/*
 * Exercises the certificate side of the C interface on fixture files: field queries, chain checks,
 * a check against one CA key, and SHA-1 RSA signatures of files. A chain check reports through its
 * return value and through a process-wide record, read with the kx_cert_last getters and
 * kx_cert_error_str, so the record must be compared before the next call overwrites it. In that
 * record -1 means nothing was noted.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "nadrel.h"
#include "pki_fixture.h"

namespace {

using nadrel_test::HeapText;
using nadrel_test::pki;

// A NULL result becomes a marker text, so it can be compared like any other string and is not
// mistaken for an empty field.
std::string info(const std::string& file, char letter, const char* loadtype, int* err) {
    HeapText text(kx_x509_info_fn(pki(file).c_str(), letter, loadtype, err));
    return text ? text.get() : "<null>";
}

std::string info(const std::string& file, char letter) {
    // No case here expects -99, so a call that leaves err unwritten fails the check below.
    int err = -99;
    std::string text = info(file, letter, "AUTO", &err);
    EXPECT_EQ(err, 0) << file << " " << letter;
    return text;
}

// OpenSSL's own upper-case serial, as "openssl x509 -serial" prints it.
std::string opensslSerial(const std::string& file) {
    std::string line = nadrel_test::commandOutput("openssl x509 -noout -serial -in " + pki(file));
    return line.substr(line.find('=') + 1, line.find('\n') - line.find('=') - 1);
}

TEST(CertificateInfo, LettersDescribeTheCertificate) {
    EXPECT_EQ(info("expired.pem", 'B'), "20150101 00:00:00 GMT");
    EXPECT_EQ(info("expired.pem", 'A'), "20160101 00:00:00 GMT");
    EXPECT_EQ(info("gentime.pem", 'A'), "20550630 12:34:56 GMT");  // a GeneralizedTime
    EXPECT_EQ(info("signer.pem", 'S'), "/C=IT/O=Test Company/OU=Legal Office/CN=Test Signer");
    EXPECT_EQ(info("signer.pem", 'I'),
              "/C=IT/O=Test Trust Services/OU=Signing/CN=Test Intermediate CA");
    // The openssl tool supplies the expected serials, so the check holds whatever numbers the
    // fixture certificates carry.
    for (const char* file : {"signer.pem", "root-ca.pem", "rsa-cert.pem"})
        EXPECT_EQ(info(file, 'N'), opensslSerial(file)) << file;

    const std::string print = info("signer.pem", 'T');
    for (const char* label :
         {"Version: 3", "Serial Number:", "Signature Algorithm:", "Issuer:", "Validity",
          "Subject: C=IT, O=Test Company", "Subject Public Key Info:", "X509v3 extensions:"})
        EXPECT_NE(print.find(label), std::string::npos) << label;

    const std::string extensions = info("signer.pem", 'E');
    EXPECT_NE(extensions.find("X509v3 Key Usage: critical\n    Digital Signature"),
              std::string::npos)
        << extensions;
    EXPECT_NE(extensions.find("Explicit Text: Test certificate policy"), std::string::npos);
}

TEST(CertificateInfo, NonAsciiNamesComeBackAsUtf8) {
    EXPECT_EQ(info("signer-utf8.pem", 'S'), "/C=IT/O=Società Ñandú/CN=Zoë Šimić Ærø");
    const std::string print = info("signer-utf8.pem", 'T');
    EXPECT_NE(print.find("CN=Zoë Šimić Ærø"), std::string::npos) << print;
    // A backslash followed by x is how OpenSSL prints non-ASCII name bytes by default; none may be
    // left once the print is UTF-8.
    EXPECT_EQ(print.find("\\x"), std::string::npos);
}

TEST(CertificateInfo, RefusalsAndLoadTypes) {
    struct Case {
        const char* file;
        char letter;
        const char* loadtype;
        int err;
        bool text;
    };
    const Case cases[] = {
        {"signer.pem", 'a', "AUTO", 4, false},  // lower-case letters are refused
        {"signer.pem", 'Q', "AUTO", 4, false},
        {"no-ext.pem", 'E', "AUTO", 11, false},
        {"no-ext.pem", 'S', "AUTO", 0, true},
        {"signer.der", 'S', "AUTO", 0, true},  // PEM first, then DER
        {"signer.der", 'S', "d", 0, true},
        {"signer.der", 'S', "PEM", 0, false},  // a failed PEM-only read: no code
        {"signer.pem", 'S', "DER", 1, false},
        {"signer.pem", 'S', "x", 4, false},
        {"signer.pem", 'S', nullptr, 0, true},
        {"missing.pem", 'S', "AUTO", 7, false},
        {"empty.bin", 'S', "D", 16, false},
    };
    for (const Case& c : cases) {
        int err = -99;
        const std::string text = info(c.file, c.letter, c.loadtype, &err);
        EXPECT_EQ(err, c.err) << c.file << " " << c.letter;
        EXPECT_EQ(text != "<null>", c.text) << c.file << " " << c.letter;
    }
    int err = -99;
    EXPECT_EQ(kx_x509_info_fn(nullptr, 'S', "AUTO", &err), nullptr);
    EXPECT_EQ(err, 8);
    EXPECT_EQ(kx_x509_info(nullptr, 'S', &err), nullptr);
    EXPECT_EQ(err, 8);
}

// One row of a chain check: result is what the call returns, the next four are the record it must
// leave behind, and errorPrefix is the beginning of the error text. An empty errorPrefix matches
// any text. In the single-CA test, bundle names that one CA file.
struct ChainCase {
    const char* cert;
    const char* bundle;
    int skipSelfSigned;
    int result, status, timeval, selfsign, glitches;
    const char* errorPrefix;
};

// Returns a certificate the caller must free, or NULL when the file cannot be opened or parsed.
// BIO_free accepts the NULL of a failed open.
X509* loadCertificate(const char* file) {
    BIO* in = BIO_new_file(pki(file).c_str(), "r");
    X509* cert = in ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    return cert;
}

void expectChainOutcome(const ChainCase& c, int result) {
    SCOPED_TRACE(std::string(c.cert) + " against " + c.bundle);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(kx_cert_last_status(), c.status);
    EXPECT_EQ(kx_cert_last_timeval(), c.timeval);
    EXPECT_EQ(kx_cert_last_selfsign(), c.selfsign);
    EXPECT_EQ(kx_cert_last_glitches(), c.glitches);
    HeapText error(kx_cert_error_str());
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test.
    EXPECT_EQ(std::string(error.get()).rfind(c.errorPrefix, 0), 0u) << error.get();
}

TEST(ChainCheck, OutcomesAgainstTheBundle) {
    const ChainCase cases[] = {
        {"signer.pem", "bundle.pem", 0, 0, 0, -1, -1, -1, ""},
        {"gentime.pem", "bundle.pem", 0, 0, 0, -1, -1, -1, ""},
        {"signer-utf8.pem", "bundle.pem", 0, 0, 0, -1, -1, -1, ""},
        // An expired or not yet valid certificate is noted, the check goes on.
        {"expired.pem", "bundle.pem", 0, 0, 0, 1, -1, -1, "10:0:certificate has expired"},
        {"not-yet-valid.pem", "bundle.pem", 0, 0, 0, 2, -1, -1, "9:0:"},
        {"other-signer.pem", "bundle.pem", 0, 0, 20, -1, -1, -1, "20:0:"},
        {"signer.pem", "bundle-root.pem", 0, 0, 20, -1, -1, -1, "20:0:"},
        {"self-signed.pem", "bundle.pem", 0, 17, -1, -1, 1, -1, "certificate is self-signed"},
        {"root-ca.pem", "bundle.pem", 0, 17, -1, -1, 1, -1, "certificate is self-signed"},
        {"root-ca.pem", "bundle.pem", 1, 0, 0, -1, -1, -1, ""},
        // Self-signed and not trusted: fatal, not merely noted.
        {"self-signed.pem", "bundle.pem", 1, 0, 18, -1, 1, -1, "18:0:"},
        // Names itself as its issuer but was signed by another key: must not pass.
        {"forged.pem", "bundle.pem", 0, 0, 20, -1, -1, -1, "20:0:"},
        {"forged.pem", "bundle.pem", 1, 0, 20, -1, -1, -1, "20:0:"},
        // A critical extension nobody knows is a finding, not a stop.
        {"critical-ext.pem", "bundle.pem", 0, 0, 0, -1, -1, 1, "34:0:"},
        // Issued by a certificate that is not a CA: fatal under OpenSSL 3's own number.
        {"by-non-ca.pem", "bundle-with-signer.pem", 0, 0, X509_V_ERR_INVALID_CA, -1, -1, -1,
         "79:1:invalid CA certificate"},
        {"signer.pem", "bundle-empty.pem", 0, 1, -1, -1, -1, -1,
         "x_v_vs_CAs: cannot use CA CRT file"},
        {"signer.pem", "missing.pem", 0, 1, -1, -1, -1, -1, "x_v_vs_CAs: cannot use CA CRT file"},
    };
    for (const ChainCase& c : cases) {
        X509* cert = loadCertificate(c.cert);
        // Stops the test at an unreadable fixture, since a NULL certificate would only yield the
        // result 8.
        ASSERT_NE(cert, nullptr) << c.cert;
        const int result = kx_x509_verify_vs_CAs(cert, pki(c.bundle).c_str(), c.skipSelfSigned);
        expectChainOutcome(c, result);
        X509_free(cert);  // the caller's in every case
        // The file-based call has no skip argument, so it must match the rows that do not skip,
        // leaving the same record and text.
        if (c.skipSelfSigned == 0)
            expectChainOutcome(
                c, kx_cert_full_verification(pki(c.cert).c_str(), pki(c.bundle).c_str()));
    }
}

// The depth tells two failures apart. Against inter-ca.pem alone, 2:1: means the signer's issuer
// was found but that issuer, at depth 1, has none; against root-ca.pem alone, 20:0: means the
// signer's own issuer is missing. An unreadable CA file returns 16 here, not the 1 of the bundle
// call.
TEST(ChainCheck, AgainstOneCaCertificate) {
    const ChainCase cases[] = {
        {"inter-ca.pem", "root-ca.pem", 0, 0, 0, -1, -1, -1, ""},
        // The intermediate alone does not lead to a root.
        {"signer.pem", "inter-ca.pem", 0, 0, 2, -1, -1, -1, "2:1:"},
        {"signer.pem", "root-ca.pem", 0, 0, 20, -1, -1, -1, "20:0:"},
        {"signer.pem", "missing.pem", 0, 16, -1, -1, -1, -1, "x_v_vs_OneCA: cannot read crt"},
    };
    for (const ChainCase& c : cases) {
        X509* cert = loadCertificate(c.cert);
        const int result = kx_x509_verify_vs_OneCA(cert, pki(c.bundle).c_str());
        expectChainOutcome(c, result);
        X509_free(cert);
    }
    EXPECT_EQ(kx_x509_verify_vs_OneCA(nullptr, pki("root-ca.pem").c_str()), 8);
    EXPECT_EQ(kx_x509_verify_vs_CAs(nullptr, pki("bundle.pem").c_str(), 0), 8);
}

TEST(ChainCheck, FileReadFailuresOfTheFullVerification) {
    EXPECT_EQ(kx_cert_full_verification(pki("missing.pem").c_str(), pki("bundle.pem").c_str()), 7);
    EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "_full_verif: cannot read CRT file");
    // The record is shared by the whole process, so this also requires that no status from an
    // earlier test lingers.
    EXPECT_EQ(kx_cert_last_status(), -1);
    EXPECT_EQ(kx_cert_full_verification(pki("content.txt").c_str(), pki("bundle.pem").c_str()), 1);
    EXPECT_EQ(kx_cert_full_verification(pki("signer.der").c_str(), pki("bundle.pem").c_str()), 0);
    EXPECT_EQ(kx_cert_last_status(), 0);
}

// The key that signed decides, not names or dates: forged.pem fails against itself but passes
// against forger-ca.pem, and an expired certificate passes too. Status 2 goes with a failed
// signature, -1 with a file that is missing.
TEST(SignedBy, CertificateAgainstCaKey) {
    struct Case {
        const char* cert;
        const char* ca;
        int result, status;
    };
    const Case cases[] = {
        {"signer.pem", "inter-ca.pem", 0, 0},   {"signer.der", "inter-ca.der", 0, 0},
        {"expired.pem", "inter-ca.pem", 0, 0},  // no time check here
        {"signer.pem", "root-ca.pem", 1, 2},    {"forged.pem", "forged.pem", 1, 2},
        {"forged.pem", "forger-ca.pem", 0, 0},  {"signer.pem", "missing.pem", 8, -1},
        {"missing.pem", "inter-ca.pem", 8, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx_cert_vs_CA(pki(c.cert).c_str(), pki(c.ca).c_str()), c.result) << c.cert;
        EXPECT_EQ(kx_cert_last_status(), c.status) << c.cert;
    }
}

// An empty file and a missing one are told apart: reading empty.bin succeeds with no bytes and is
// then refused with 8, while missing.bin gives the reader's 7. Tampered data, another key and a
// key file of the wrong kind all end as 1, so that code alone does not tell why.
TEST(RsaSignature, Sha1SignatureOfAFile) {
    struct Case {
        const char* key;
        int keyIsCert;
        const char* data;
        const char* signature;
        int result;
    };
    const Case cases[] = {
        {"rsa-pub.pem", 0, "rsa-data.bin", "rsa-data.sig", 0},
        {"rsa-cert.pem", 1, "rsa-data.bin", "rsa-data.sig", 0},
        {"rsa-pub.pem", 0, "rsa-data-tampered.bin", "rsa-data.sig", 1},
        {"signer.pem", 1, "rsa-data.bin", "rsa-data.sig", 1},  // another key
        {"rsa-pub.pem", 0, "empty.bin", "rsa-data.sig", 8},
        {"rsa-pub.pem", 0, "rsa-data.bin", "empty.bin", 8},
        {"rsa-pub.pem", 0, "missing.bin", "rsa-data.sig", 7},
        {"missing.pem", 0, "rsa-data.bin", "rsa-data.sig", 7},
        {"content.txt", 0, "rsa-data.bin", "rsa-data.sig", 1},   // not a key
        {"rsa-cert.pem", 0, "rsa-data.bin", "rsa-data.sig", 1},  // a certificate, not a key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx_RSA_verify_fromfile(pki(c.key).c_str(), c.keyIsCert, pki(c.data).c_str(),
                                         pki(c.signature).c_str()),
                  c.result)
            << c.key << " " << c.data << " " << c.signature;
    }
    // The NULL key path is refused before any file is opened, so the other two paths need not
    // exist.
    EXPECT_EQ(kx_RSA_verify_fromfile(nullptr, 0, "a", "b"), 8);
}

}  // namespace
