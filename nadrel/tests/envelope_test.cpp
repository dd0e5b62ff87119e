/*
 * Runs the library's envelope functions over prepared PKI files and fixes their return codes,
 * messages and recorded status. The Envelope guard supplies a parsed PKCS7 to tests of the
 * pointer-based functions, while the path-based ones get the file name directly. The two text
 * helpers read a signer through its envelope and a certificate through its own file, so a test can
 * require both to give the same text. The library keeps its last status and error text between
 * calls, so a test reads them right after the call they belong to.
 */
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "nadrel.h"
#include "pki_fixture.h"

namespace {

using nadrel_test::HeapText;
using nadrel_test::pki;

// Frees its PKCS7 at the end of the scope. A refused file leaves p7 null, which PKCS7_free
// accepts, so failing loads can use this type too. Don't copy one: both objects would free the
// same structure.
struct Envelope {
    explicit Envelope(const std::string& path, const char* loadtype = "D") {
        // The member initialisers have run before this body, so err already holds 0 although it is
        // declared below.
        p7 = kx_file2PKCS7(path.c_str(), &err, loadtype);
    }
    ~Envelope() { PKCS7_free(p7); }
    PKCS7* p7 = nullptr;
    int err = 0;
};

// The buffer starts zeroed, so a call that fails without writing gives an empty string. The result
// is copied up to the first NUL.
std::string signerText(const std::string& file, char letter, int n, int* code = nullptr) {
    char buf[4096] = {};
    const int result = kx_PKCS7_get_signer_info(pki(file).c_str(), letter, n, buf, sizeof buf);
    if (code != nullptr) *code = result;
    return buf;
}

// The returned string is built before HeapText releases the library's buffer. A null result
// becomes an empty string.
std::string certificateText(const char* file, char letter) {
    int err = 0;
    HeapText text(kx_x509_info_fn(pki(file).c_str(), letter, "AUTO", &err));
    return text ? text.get() : "";
}

TEST(EnvelopeFile, LoadTypes) {
    nadrel_test::ScratchFolder folder("load-types");
    // One DER content goes under three names, so with load type "A" only the name can change the
    // outcome.
    const std::string der = nadrel_test::fileText(pki("p7-sha256.der"));
    nadrel_test::writeFile(folder / "a.der.p7m", der);  // last extension .p7m: read as PEM
    // Read as DER under "A", so neither the capitals nor the extra letter in the extension
    // prevents it.
    nadrel_test::writeFile(folder / "a.DERx", der);
    nadrel_test::writeFile(folder / "noextension", der);
    struct Case {
        std::string path;
        const char* loadtype;
        bool read;
        int err;
    };
    // Error 1 stands for content that does not parse in the chosen form, 4 for an unknown load
    // type and 7 for a file that cannot be read. Letters are case sensitive: "a" gives 4 on a DER
    // file that loads with "D".
    const Case cases[] = {
        {folder / "a.der.p7m", "A", false, 1},   {folder / "a.DERx", "A", true, 0},
        {folder / "noextension", "A", false, 1}, {pki("p7-sha256.pem"), "A", true, 0},
        {pki("p7-sha256.pem"), "P", true, 0},    {pki("cades.pem"), "P", true, 0},
        {pki("p7-sha256.der"), "D", true, 0},    {pki("p7-sha256.pem"), "D", false, 1},
        {pki("p7-sha256.der"), "a", false, 4},   {pki("missing.der"), "D", false, 7},
        {pki("missing.pem"), "P", false, 7},     {pki("empty.bin"), "D", false, 1},
        {pki("content.txt"), "P", false, 1},
    };
    for (const Case& c : cases) {
        Envelope e(c.path, c.loadtype);
        EXPECT_EQ(e.p7 != nullptr, c.read) << c.path << " " << c.loadtype;
        EXPECT_EQ(e.err, c.err) << c.path << " " << c.loadtype;
    }
    int err = 0;
    // A null path has its own code, 8. For a null load type or a null error pointer only the null
    // result is required.
    EXPECT_EQ(kx_file2PKCS7(nullptr, &err, "D"), nullptr);
    EXPECT_EQ(err, 8);
    EXPECT_EQ(kx_file2PKCS7(pki("p7-sha256.der").c_str(), &err, nullptr), nullptr);
    EXPECT_EQ(kx_file2PKCS7(pki("p7-sha256.der").c_str(), nullptr, "D"), nullptr);
}

TEST(EnvelopeFile, ReadOnlyFilesAreRead) {
    nadrel_test::ScratchFolder folder("read-only");
    for (const char* name : {"p7-sha256.der", "p7-sha256.pem", "inter-ca.pem"}) {
        std::filesystem::copy_file(pki(name), folder / name);
        // With write permission gone, a loader that opened these files for update would fail for
        // an ordinary user.
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_read);
    }
    // The temporary Envelope lives until the comparison is done, then frees its PKCS7.
    EXPECT_NE(Envelope(folder / "p7-sha256.der", "D").p7, nullptr);
    EXPECT_NE(Envelope(folder / "p7-sha256.pem", "P").p7, nullptr);
    EXPECT_EQ(kx_PKCS7_verifyvsCA_fn((folder / "p7-sha256.der").c_str(),
                                     (folder / "inter-ca.pem").c_str()),
              1);
}

// The count is of signer infos, not of embedded certificates: p7-no-certs.der still counts 1.
// Failures come back as negated codes, such as -7 and -8, so that they cannot be mistaken for a
// count.
TEST(SignerCount, SignerInfosOfFilesAndEnvelopes) {
    EXPECT_EQ(kx_PKCS7_totSigCerts_fn(pki("p7-sha256.der").c_str(), nullptr), 1);
    EXPECT_EQ(kx_PKCS7_totSigCerts_fn(pki("p7-two-signers.der").c_str(), nullptr), 2);
    EXPECT_EQ(kx_PKCS7_totSigCerts_fn(pki("p7-no-certs.der").c_str(), nullptr), 1);
    char* msg = nullptr;
    EXPECT_EQ(kx_PKCS7_totSigCerts_fn(pki("p7-sha256.pem").c_str(), &msg), -7);  // DER only
    // One failure leaves two texts: a message the caller must free, and the stored error string,
    // which names the function. Each HeapText frees its copy at the end of the statement.
    EXPECT_STREQ(HeapText(msg).get(), "ERROR: cannot read/parse P7 file");
    EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "_totSigCerts_fn: cannot read/parse P7 file");
    // The old pointer was freed above. Setting it to null avoids comparing or freeing it again.
    msg = nullptr;
    EXPECT_EQ(kx_PKCS7_totSigCerts(nullptr, &msg), -8);
    EXPECT_STREQ(HeapText(msg).get(), "ERROR: passed null p7");
    Envelope e(pki("p7-ca-first.der"));
    msg = nullptr;
    EXPECT_EQ(kx_PKCS7_totSigCerts(e.p7, &msg), 2);
    EXPECT_EQ(msg, nullptr);  // nothing on success
}

TEST(SignerInfo, DescribesTheCertificateOfTheSignerInfo) {
    // The certificate list starts with a CA certificate: signer 0 is still the signer.
    EXPECT_EQ(signerText("p7-ca-first.der", 'S', 0), certificateText("signer.pem", 'S'));
    // The index follows the signer infos: 0 gives signer.pem and 1 gives signer2.pem.
    EXPECT_EQ(signerText("p7-ca-first.der", 'S', 1), certificateText("signer2.pem", 'S'));
    // Someone else's certificate first, the signature made with another key: the signer
    // described is the one whose key signed.
    EXPECT_EQ(signerText("p7-substituted.der", 'S', 0), certificateText("other-signer.pem", 'S'));
    EXPECT_EQ(signerText("p7-substituted.der", 'N', 0), certificateText("other-signer.pem", 'N'));
    EXPECT_EQ(signerText("p7-signer-utf8.der", 'S', 0), "/C=IT/O=Società Ñandú/CN=Zoë Šimić Ærø");
    // X.509 dates from 2050 on are encoded as GeneralizedTime instead of UTCTime, so the year 2055
    // exercises that form.
    EXPECT_EQ(signerText("p7-gentime.der", 'A', 0), "20550630 12:34:56 GMT");
}

TEST(SignerInfo, BufferBoundsAndFailures) {
    const std::string print = certificateText("signer.pem", 'T');
    // Larger than the size passed below, so the '#' bytes behind the first 16 reveal a write past
    // the limit.
    char buf[20];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(kx_PKCS7_get_signer_info(pki("p7-sha256.der").c_str(), 'T', 0, buf, 16), 0);
    // Size 16 leaves room for 15 characters and the NUL in buf[15]; buf[16] is the first byte the
    // call must not touch.
    EXPECT_EQ(std::string(buf), print.substr(0, 15));
    EXPECT_EQ(buf[16], '#');

    std::memset(buf, '#', sizeof buf);
    // A zero or negative size and a null buffer are all refused with 8, and nothing is written.
    EXPECT_EQ(kx_PKCS7_get_signer_info(pki("p7-sha256.der").c_str(), 'T', 0, buf, 0), 8);
    EXPECT_EQ(kx_PKCS7_get_signer_info(pki("p7-sha256.der").c_str(), 'T', 0, buf, -1), 8);
    EXPECT_EQ(kx_PKCS7_get_signer_info(pki("p7-sha256.der").c_str(), 'T', 0, nullptr, 10), 8);
    EXPECT_EQ(buf[0], '#');

    struct Case {
        const char* file;
        char letter;
        int n, code;
    };
    // Code 13 covers both an index past the last signer and a signer whose certificate is not in
    // the envelope. A negative index gives 1, as does a PEM file, and an unknown letter gives 4.
    const Case cases[] = {
        {"p7-sha256.der", 'S', 1, 13}, {"p7-no-certs.der", 'S', 0, 13},
        {"p7-sha256.der", 'S', -1, 1}, {"p7-sha256.der", 's', 0, 4},
        {"p7-sha256.pem", 'S', 0, 1},  {"missing.der", 'S', 0, 7},
    };
    for (const Case& c : cases) {
        // Filled again for each case, so that text left by an earlier one cannot hide a write.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(kx_PKCS7_get_signer_info(pki(c.file).c_str(), c.letter, c.n, buf, sizeof buf),
                  c.code)
            << c.file << " " << c.n;
        EXPECT_EQ(buf[0], '#') << "left untouched on failure";
    }
}

TEST(SignerCertificate, CopyOfTheSignersCertificate) {
    Envelope e(pki("p7-ca-first.der"));
    // Starts at -1 so that the 0 expected below proves the call stored it.
    int err = -1;
    X509* cert = kx_PKCS7_get_signercert(e.p7, &err, 1);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(err, 0);
    HeapText subject(kx_x509_info(cert, 'S', &err));
    EXPECT_EQ(std::string(subject.get()), certificateText("signer2.pem", 'S'));
    // The caller owns this certificate. It is freed while the envelope lives on, and the calls
    // below still use that envelope.
    X509_free(cert);

    // The envelope has two signers, so 2 is the first index out of range.
    EXPECT_EQ(kx_PKCS7_get_signercert(e.p7, &err, 2), nullptr);
    EXPECT_EQ(err, 13);
    EXPECT_EQ(kx_PKCS7_get_signercert(e.p7, &err, -1), nullptr);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(kx_PKCS7_get_signercert(nullptr, &err, 0), nullptr);
    EXPECT_EQ(err, 8);
    EXPECT_EQ(kx_PKCS7_get_signercert(e.p7, nullptr, 0), nullptr);
}

// The certificate returned here is borrowed: it is not freed by the test, and the envelope must
// outlive its use.
TEST(SignerCertificate, GetSigCertBelongsToTheEnvelope) {
    Envelope e(pki("p7-two-signers.der"));
    X509* cert = nullptr;
    EXPECT_EQ(kx_PKCS7_getSigCert(e.p7, 1, &cert, nullptr), 0);
    int err = 0;
    HeapText subject(kx_x509_info(cert, 'S', &err));
    EXPECT_EQ(std::string(subject.get()), certificateText("signer2.pem", 'S'));
    char* msg = nullptr;
    // Index 2 is one past the end of two certificates and gives 13.
    EXPECT_EQ(kx_PKCS7_getSigCert(e.p7, 2, &cert, &msg), 13);
    EXPECT_STREQ(HeapText(msg).get(), "ERROR: cert idx too high");
    Envelope noCerts(pki("p7-no-certs.der"));
    // An envelope without certificates gives 16 even for index 0, and a null envelope gives 1,
    // where kx_PKCS7_get_signercert reports 8.
    EXPECT_EQ(kx_PKCS7_getSigCert(noCerts.p7, 0, &cert, nullptr), 16);
    EXPECT_EQ(kx_PKCS7_getSigCert(nullptr, 0, &cert, nullptr), 1);
}

TEST(SignatureCheck, SignaturesOverTheContent) {
    struct Case {
        const char* file;
        int n, code;
        const char* message;
    };
    // An index of 0 or more picks one signer, while -1 picks none in particular and gives the same
    // result as kx_PKCS7_checkSigNoMsg. A null message means the call must leave msg alone.
    const Case cases[] = {
        {"p7-sha256.der", -1, 0, nullptr},
        {"p7-sha1.der", 0, 0, nullptr},
        {"cades.der", 0, 0, nullptr},
        {"p7-two-signers.der", -1, 0, nullptr},
        {"p7-two-signers.der", 1, 0, nullptr},
        {"p7-ca-first.der", 1, 0, nullptr},
        {"p7-substituted.der", 0, 0, nullptr},  // the signature itself holds
        {"p7-two-signers.der", 2, 13, "ERROR: signer idx too high"},
        {"p7-tampered-content.der", -1, 1, "ERROR: signature check failed"},
        {"p7-tampered-sig.der", 0, 1, "ERROR: signature check failed"},
        {"cades-tampered-content.der", 0, 1, "ERROR: signature check failed"},
        {"p7-no-certs.der", -1, 16, "ERROR: no signers in p7"},
    };
    for (const Case& c : cases) {
        Envelope e(pki(c.file));
        ASSERT_NE(e.p7, nullptr) << c.file;
        char* msg = nullptr;
        EXPECT_EQ(kx_PKCS7_checkSig(e.p7, c.n, &msg), c.code) << c.file << " " << c.n;
        // Takes ownership before the checks, so the message is freed at the end of the iteration
        // while msg stays readable until then.
        HeapText owned(msg);
        if (c.message == nullptr) {
            EXPECT_EQ(msg, nullptr) << c.file;
        } else {
            EXPECT_STREQ(msg, c.message) << c.file;
        }
        // This variant takes no index, so the case that fails with 13 for index 2 must give 0
        // here: both signatures in that envelope hold.
        EXPECT_EQ(kx_PKCS7_checkSigNoMsg(e.p7), c.code == 13 ? 0 : c.code) << c.file;
    }
    EXPECT_EQ(kx_PKCS7_checkSig(nullptr, 0, nullptr), 8);
}

TEST(FullVerification, FailuresBeforeTheChainCheckLeaveStatusUnset) {
    struct Case {
        const char* file;
        int n, code;
        const char* error;
    };
    // Code 1 stands for a bad signature as well as for a file that does not parse, so the stored
    // error text is what tells them apart.
    const Case cases[] = {
        {"p7-tampered-content.der", 0, 1, "_checkSig: signature is bad, check failed"},
        {"p7-no-certs.der", 0, 16, "_checkSig: PKCS7 without signers(?!)"},
        {"p7-sha256.pem", 0, 1,
         "kx_file2PKCS7: cannot load PKCS7. Maybe file does not contain PKCS7?"},
        {"missing.der", 0, 7, "kx_file2PKCS7: error in file transfer to RAM"},
        {"p7-sha256.der", 1, 13, "_checkSig: requested signer idx too high"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            kx_PKCS7_full_verification(pki(c.file).c_str(), pki("bundle.pem").c_str(), c.n, 1, 1),
            c.code)
            << c.file;
        // -1 means the chain check recorded no verdict; a chain that passes leaves 0, as the last
        // case of this test shows.
        EXPECT_EQ(kx_cert_last_status(), -1) << c.file;
        EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), c.error) << c.file;
    }
    EXPECT_EQ(kx_PKCS7_full_verification(nullptr, pki("bundle.pem").c_str(), 0, 1, 1), 8);
    // Without the chain check the signature alone decides.
    EXPECT_EQ(kx_PKCS7_full_verification(pki("p7-other-root.der").c_str(),
                                         pki("bundle.pem").c_str(), 0, 1, 0),
              0);
    EXPECT_EQ(kx_cert_last_status(), -1);
    // Without the signature check a tampered content reaches the chain check.
    EXPECT_EQ(kx_PKCS7_full_verification(pki("p7-tampered-content.der").c_str(),
                                         pki("bundle.pem").c_str(), 0, 0, 1),
              0);
    EXPECT_EQ(kx_cert_last_status(), 0);
}

// The result 1 is ambiguous: it is the verdict "signed by this CA", but also the code for an
// envelope that does not parse or a missing CA file. Callers need the status as well, which is 1
// for the verdict and -1 for the failures.
TEST(SignedByCa, SignerCertificateAgainstOneCaKey) {
    struct Case {
        const char* file;
        const char* ca;
        int result;
        bool checked;  // the signature check ran and its verdict is the status
    };
    const Case cases[] = {
        {"p7-sha256.der", "inter-ca.pem", 1, true},
        {"p7-sha256.der", "inter-ca.der", 1, true},
        {"p7-ca-first.der", "inter-ca.pem", 1, true},
        {"p7-sha256.der", "root-ca.pem", 0, true},
        {"p7-other-root.der", "other-root.pem", 1, true},
        // The certificate listed first is signed by the CA, the signer's is not.
        {"p7-substituted.der", "inter-ca.pem", 0, true},
        {"p7-substituted.der", "other-root.pem", 1, true},
        {"p7-no-certs.der", "inter-ca.pem", -1, false},
        {"p7-sha256.pem", "inter-ca.pem", 1, false},  // DER only: "is it a PKCS7?"
        {"missing.der", "inter-ca.pem", 7, false},
        {"p7-sha256.der", "missing.pem", 1, false},
    };
    for (const Case& c : cases) {
        const int result = kx_PKCS7_verifyvsCA_fn(pki(c.file).c_str(), pki(c.ca).c_str());
        EXPECT_EQ(result, c.result) << c.file << " " << c.ca;
        // Nothing is reset between cases. The substituted envelope against other-root.pem leaves 1
        // and the next case expects -1, so the call itself has to clear the old status.
        EXPECT_EQ(kx_cert_last_status(), c.checked ? c.result : -1) << c.file << " " << c.ca;
    }
    EXPECT_EQ(kx_PKCS7_verify_signer_vs_CA(nullptr, nullptr), 8);
}

}  // namespace

namespace {

// Envelopes without signer infos, and envelopes of another type, fail with their codes.
TEST(MalformedEnvelopes, NoSignerInfosOrNotSigned) {
    // One expected result for each function under test. The counting and CAdES functions return
    // their codes negated, hence the signs.
    struct Case {
        const char* file;
        int count, checkSig, signerCert, signerInfo, fullVerification, cades, signedByCa;
    };
    // The certificates-only envelope mostly reports missing signers with 16 or 13, the enveloped
    // one its wrong type with 12.
    const Case cases[] = {
        {"p7-certs-only.der", -16, 16, 13, 13, 16, -16, -1},
        {"p7-enveloped.der", -12, 12, 12, 12, 12, -16, -1},
    };
    for (const Case& c : cases) {
        // Adds the file name to each failure below, since the checks themselves don't print it.
        SCOPED_TRACE(c.file);
        const std::string path = pki(c.file);
        Envelope e(path);
        ASSERT_NE(e.p7, nullptr);
        EXPECT_EQ(kx_PKCS7_totSigCerts_fn(path.c_str(), nullptr), c.count);
        // For the certificates-only envelope index 0 is already too high, yet 16 is expected
        // rather than 13: the lack of signers is reported ahead of the index.
        EXPECT_EQ(kx_PKCS7_checkSig(e.p7, 0, nullptr), c.checkSig);
        EXPECT_EQ(kx_PKCS7_checkSig(e.p7, -1, nullptr), c.checkSig);
        int err = 0;
        EXPECT_EQ(kx_PKCS7_get_signercert(e.p7, &err, 0), nullptr);
        EXPECT_EQ(err, c.signerCert);
        char buf[64];
        EXPECT_EQ(kx_PKCS7_get_signer_info(path.c_str(), 'S', 0, buf, sizeof buf), c.signerInfo);
        EXPECT_EQ(kx_PKCS7_full_verification(path.c_str(), pki("bundle.pem").c_str(), 0, 1, 1),
                  c.fullVerification);
        // With the signature check off, the failure comes from looking up the signer's
        // certificate, so the code is that of kx_PKCS7_get_signercert: 13 instead of 16 for the
        // certificates-only envelope.
        EXPECT_EQ(kx_PKCS7_full_verification(path.c_str(), pki("bundle.pem").c_str(), 0, 0, 1),
                  c.signerCert);
        EXPECT_EQ(kx_CAdES_info(path.c_str(), 'D', 0), c.cades);
        EXPECT_EQ(kx_PKCS7_verifyvsCA_fn(path.c_str(), pki("inter-ca.pem").c_str()), c.signedByCa);
        X509* cert = nullptr;
        EXPECT_EQ(kx_PKCS7_getSigCert(e.p7, 0, &cert, nullptr), 1);
        // Keeps what the extraction prints out of the test log. GoogleTest allows one stdout
        // capture at a time, so it must end before the next iteration.
        testing::internal::CaptureStdout();
        EXPECT_EQ(kx_PKCS7_extract(0, path.c_str(), 2, "/dev/null"), 110);
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
