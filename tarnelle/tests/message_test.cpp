// Messages, stores and certificates through the C handles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;

struct MsgClose {
    void operator()(KX_Msg* m) const { KX_Msg_Close(m); }
};
struct StoreClose {
    void operator()(KX_CertStore* s) const { KX_CertStore_Close(s); }
};
struct CertFree {
    void operator()(KX_Cert* c) const { KX_Cert_Free(c); }
};
struct Free {
    void operator()(void* p) const { std::free(p); }
};
using Msg = std::unique_ptr<KX_Msg, MsgClose>;
using Store = std::unique_ptr<KX_CertStore, StoreClose>;
using Cert = std::unique_ptr<KX_Cert, CertFree>;
using Info = std::unique_ptr<KX_CertInfo, Free>;

// Takes ownership of the text. The returned string is built before owned frees the buffer, and a
// null text becomes an empty string, so a missing name shows up as a failed comparison and not as
// a crash.
std::string takeText(char* text) {
    std::unique_ptr<char, Free> owned(text);
    return text ? text : "";
}

// The certificate that the message carries for its first signer, and its name.
std::string firstSignerName(const std::string& path) {
    int err = -99;
    Msg msg(KX_Msg_fromFile(&err, path.c_str(), nullptr));
    Info info(KX_Msg_getCertInfo(&err, msg.get()));
    Store carried(KX_Msg_getCerts2Store(&err, msg.get()));
    Cert cert(KX_CertStore_getCertContext(&err, carried.get(), info.get()));
    return cert ? takeText(KX_Cert_getName(&err, cert.get())) : "";
}

TEST(Message, OpensFilesAndReportsWhyNot) {
    struct Case {
        std::string path;
        int err;
    };
    const Case cases[] = {
        {pki("p7-sha256.der"), 0}, {pki("p7-sha256.pem"), 0}, {fixture("signed-ber.p7m"), 0},
        {pki("content.txt"), 11},  {pki("empty.bin"), 11},    {fixture("no-such-file.p7m"), 11},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a call that forgets to write its error code fails the
        // comparison.
        int err = -99;
        uint32_t len = 0;
        Msg msg(KX_Msg_fromFile(&err, c.path.c_str(), &len));
        EXPECT_EQ(err, c.err) << c.path;
        EXPECT_EQ(msg != nullptr, c.err == 0) << c.path;
        if (msg) {
            // The length is the size of the file as stored, also for PEM, and not the size of the
            // decoded message.
            EXPECT_EQ(len, tarnelle_test::readBytes(c.path).size()) << c.path;
        }
    }
    int err = -99;
    EXPECT_EQ(KX_Msg_fromFile(&err, nullptr, nullptr), nullptr);
    EXPECT_EQ(err, -1);
}

TEST(Message, ContentOfDerPemAndBerMessagesIsTheSignedText) {
    // One signed text lies behind all four encodings, so a single expected value serves every
    // path.
    const auto expected = tarnelle_test::readBytes(pki("content.txt"));
    for (const auto& path :
         {pki("p7-sha256.der"), pki("p7-sha1.pem"), fixture("signed-ber.p7m"), pki("cades.der")}) {
        int err = -99;
        uint32_t len = 0;
        Msg msg(KX_Msg_fromFile(&err, path.c_str(), nullptr));
        ASSERT_TRUE(msg) << path;
        std::unique_ptr<void, Free> content(KX_Msg_getContent(&err, msg.get(), &len));
        ASSERT_TRUE(content) << path;
        EXPECT_EQ(err, 0);
        const auto* bytes = static_cast<const uint8_t*>(content.get());
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + len), expected) << path;
    }
}

TEST(Message, SignerCertificateIsTheOneNamedByIssuerAndSerial) {
    // A CA certificate first, and a message whose list starts with someone else's
    // certificate: the signer is still found by issuer and serial.
    EXPECT_EQ(firstSignerName(pki("p7-sha256.der")), "Test Signer");
    EXPECT_EQ(firstSignerName(pki("p7-ca-first.der")), "Test Signer");
    EXPECT_EQ(firstSignerName(pki("p7-substituted.der")), "Other Signer");
    EXPECT_EQ(firstSignerName(pki("p7-signer-utf8.der")), "Zoë Šimić Ærø");

    int err = -99;
    Msg msg(KX_Msg_fromFile(&err, pki("p7-substituted.der").c_str(), nullptr));
    Store carried(KX_Msg_getCerts2Store(&err, msg.get()));
    // Position and identity differ in this message: the first carried certificate is "Test Signer"
    // but the signature belongs to "Other Signer". Taking the first certificate for the signer
    // would therefore fail with 22, as the last check shows.
    Cert first(KX_CertStore_getFirstCertContext(&err, carried.get()));
    EXPECT_EQ(takeText(KX_Cert_getName(&err, first.get())), "Test Signer");
    EXPECT_EQ(KX_Msg_Verify(msg.get(), first.get()), 22);
}

TEST(Message, MissingCertificateAndEmptyNameHaveTheirCodes) {
    int err = -99;
    Msg msg(KX_Msg_fromFile(&err, pki("p7-no-certs.der").c_str(), nullptr));
    Info info(KX_Msg_getCertInfo(&err, msg.get()));
    ASSERT_TRUE(info);
    Store carried(KX_Msg_getCerts2Store(&err, msg.get()));
    // A message without certificates still yields a store, only an empty one, so the lack shows up
    // at the lookup and not here.
    ASSERT_TRUE(carried);
    // The two lookups report the same empty store differently: 20 when a particular certificate is
    // not found, 100 when there is no first one.
    EXPECT_EQ(KX_CertStore_getCertContext(&err, carried.get(), info.get()), nullptr);
    EXPECT_EQ(err, 20);
    EXPECT_EQ(KX_CertStore_getFirstCertContext(&err, carried.get()), nullptr);
    EXPECT_EQ(err, 100);

    Store file(KX_CertStore_fromFile(&err, fixture("noname.pem").c_str()));
    Cert noname(KX_CertStore_getFirstCertContext(&err, file.get()));
    ASSERT_TRUE(noname);
    // The certificate opens normally; an empty name is reported as null with 19, not as an empty
    // text.
    EXPECT_EQ(KX_Cert_getName(&err, noname.get()), nullptr);
    EXPECT_EQ(err, 19);
}

TEST(Message, VerifyChecksTheSignerThatTheCertificateNames) {
    int err = -99;
    Msg two(KX_Msg_fromFile(&err, pki("p7-two-signers.der").c_str(), nullptr));
    Msg tampered(KX_Msg_fromFile(&err, pki("p7-tampered-sig.der").c_str(), nullptr));
    Store signer(KX_CertStore_fromFile(&err, pki("signer.pem").c_str()));
    Store second(KX_CertStore_fromFile(&err, pki("signer2.pem").c_str()));
    Store other(KX_CertStore_fromFile(&err, pki("other-signer.pem").c_str()));
    Cert signerCert(KX_CertStore_getFirstCertContext(&err, signer.get()));
    Cert secondCert(KX_CertStore_getFirstCertContext(&err, second.get()));
    Cert otherCert(KX_CertStore_getFirstCertContext(&err, other.get()));
    // Either signer of a message with two signers can be checked alone. The certificate passed in
    // selects which signature is tested.
    EXPECT_EQ(KX_Msg_Verify(two.get(), signerCert.get()), 0);
    EXPECT_EQ(KX_Msg_Verify(two.get(), secondCert.get()), 0);
    EXPECT_EQ(KX_Msg_Verify(two.get(), otherCert.get()), 22);
    // Both failures return 22, and only the last error separates a certificate that names no
    // signer from a signature that is wrong. It has to be read right after the call it belongs to,
    // before another call can replace it.
    EXPECT_EQ(takeText(KX_LastError2Descr()), "CRYPT_E_SIGNER_NOT_FOUND: signer not found");
    EXPECT_EQ(KX_Msg_Verify(tampered.get(), signerCert.get()), 22);
    EXPECT_EQ(takeText(KX_LastError2Descr()), "NTE_BAD_SIGNATURE: bad signature");
    EXPECT_EQ(KX_Msg_Verify(nullptr, signerCert.get()), -1);
}

TEST(CertStore, ReadsPemBundlesDerCertificatesAndMessages) {
    struct Case {
        std::string path;
        int openErr;
        int firstErr;
        std::string firstName;
    };
    // Opening and reading the first certificate fail separately. An empty file and a message
    // without certificates open as empty stores and give 100 at the second step, while text
    // without a certificate is refused with 18 at the first. In those rows firstErr is never
    // compared.
    const Case cases[] = {
        {pki("bundle.pem"), 0, 0, "Test Root CA"},
        {fixture("signer.der"), 0, 0, "Test Signer"},
        {pki("p7-ca-first.der"), 0, 0, "Test Intermediate CA"},
        {pki("empty.bin"), 0, 100, ""},
        {pki("p7-no-certs.der"), 0, 100, ""},
        {pki("bundle-empty.pem"), 18, 0, ""},  // text without a certificate block
        {pki("content.txt"), 18, 0, ""},
        {fixture("no-such-file.pem"), 18, 0, ""},
    };
    for (const auto& c : cases) {
        int err = -99;
        Store store(KX_CertStore_fromFile(&err, c.path.c_str()));
        EXPECT_EQ(err, c.openErr) << c.path;
        // A refused file has no store to ask, so the remaining checks apply only to stores that
        // opened.
        if (!store) continue;
        Cert first(KX_CertStore_getFirstCertContext(&err, store.get()));
        EXPECT_EQ(err, c.firstErr) << c.path;
        if (first) {
            EXPECT_EQ(takeText(KX_Cert_getName(&err, first.get())), c.firstName);
        }
    }
}

TEST(CertStore, RefusesCertificateInformationThatIsNotOne) {
    int err = -99;
    Store store(KX_CertStore_fromFile(&err, pki("bundle.pem").c_str()));
    // The text is shorter than the array, so the remaining bytes are zero. The block is readable
    // memory of a fixed size, and only its contents are wrong.
    const char junk[64] = "not a certificate information block";
    // The cast stands for a C caller that passes the wrong pointer. The function must recognise
    // that the block is not certificate information and answer -1, which differs from the 20 of a
    // valid block without a match.
    EXPECT_EQ(
        KX_CertStore_getCertContext(&err, store.get(), reinterpret_cast<const KX_CertInfo*>(junk)),
        nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(KX_CertStore_getCertContext(&err, store.get(), nullptr), nullptr);
}

}  // namespace
