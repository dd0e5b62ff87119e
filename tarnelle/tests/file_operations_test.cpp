// Verification and decoding of message files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;
using tarnelle_test::readBytes;

// The library hands its content buffers to the caller, who releases them with free and not with
// delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};

std::vector<uint8_t> bytesOf(const void* data, uint32_t len) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + len);
}

// OpenSSL's own verdict on the signature alone (no chain), as a peer check.
bool opensslVerifiesSignature(const std::string& path) {
    return tarnelle_test::run("openssl cms -verify -noverify -inform DER -in '" + path +
                              "' -out /dev/null 2>/dev/null") == 0;
}

TEST(VerifyFile, VerdictsOnRealMessages) {
    struct Case {
        std::string path;
        int expected;
    };
    // The expected codes tell the failures apart: 11 for a file that cannot be read, 12 for bytes
    // that are no message, 19 for a signer without a name, 20 for a signer whose certificate is
    // not in the message, and 22 for a signature that does not hold.
    const Case cases[] = {
        {pki("p7-sha256.der"), 0},
        {pki("p7-sha256.pem"), 0},
        {pki("p7-sha1.der"), 0},
        {fixture("signed-ber.p7m"), 0},
        {fixture("signed-noattr.p7m"), 0},
        {pki("cades.der"), 0},
        {pki("p7-two-signers.der"), 0},
        {pki("p7-ca-first.der"), 0},
        {pki("p7-substituted.der"), 0},  // signed by the other signer, who is then named
        {pki("p7-expired.der"), 0},      // no time or trust check here
        {pki("p7-self-signed.der"), 0},
        {pki("p7-no-certs.der"), 20},
        {fixture("noname.p7m"), 19},
        {pki("p7-tampered-content.der"), 22},
        {pki("p7-tampered-sig.der"), 22},
        {pki("content.txt"), 12},
        {pki("empty.bin"), 12},
        {fixture("no-such-file.p7m"), 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KX_Verify_File(c.path.c_str()), c.expected) << c.path;
        // The peer check makes sense only for 0 and 22, the codes that speak about the signature.
        // It is limited to .der names because the command line fixes the input form to DER.
        if ((c.expected == 0 || c.expected == 22) && c.path.ends_with(".der")) {
            EXPECT_EQ(opensslVerifiesSignature(c.path), c.expected == 0) << c.path;
        }
    }
}

TEST(DecodeFile, WritesTheContentWithoutCheckingTheSignature) {
    tarnelle_test::TempDir dir;
    const auto expected = readBytes(pki("content.txt"));
    // Decoding needs neither a signer certificate nor an intact signature, so the first two files,
    // which verification refuses with 20 and 22, still give the full content.
    for (const auto& path :
         {pki("p7-no-certs.der"), pki("p7-tampered-sig.der"), fixture("signed-ber.p7m")}) {
        const std::string out = dir.file("content.out");
        ASSERT_EQ(KX_Decode_File(path.c_str(), out.c_str()), 0) << path;
        EXPECT_EQ(readBytes(out), expected) << path;
    }
    EXPECT_EQ(KX_Decode_File(pki("content.txt").c_str(), dir.file("x").c_str()), 12);
    // Input that is no message must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    // The message itself is good here; 15 comes from an output path whose directory does not
    // exist.
    EXPECT_EQ(KX_Decode_File(pki("p7-sha256.der").c_str(), dir.file("missing/dir/x").c_str()), 15);
}

TEST(MsgVerifyFile, HandsOverTheContentEvenWhenTheSignatureFails) {
    const auto expected = readBytes(pki("content.txt"));
    void* raw = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(KX_Msg_VerifyFile(pki("p7-sha256.der").c_str(), &raw, &len), 0);
    std::unique_ptr<void, Free> content(raw);
    ASSERT_TRUE(content);
    EXPECT_EQ(bytesOf(raw, len), expected);

    // The earlier buffer still belongs to content. Clearing raw keeps a call that writes nothing
    // from passing the same pointer to reset, which would free it and then keep it.
    raw = nullptr;
    EXPECT_EQ(KX_Msg_VerifyFile(pki("p7-tampered-sig.der").c_str(), &raw, &len), 22);
    content.reset(raw);
    EXPECT_TRUE(content);

    // A non-null marker shows whether the call sets the pointer itself. If it were left at 1, the
    // later release would be handed an invalid address.
    raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(KX_Msg_VerifyFile(pki("p7-no-certs.der").c_str(), &raw, &len), 20);
    content.reset(raw);
    // This function reports 11 for bytes that are no message, where KX_Verify_File reports 12 for
    // the same file.
    EXPECT_EQ(KX_Msg_VerifyFile(pki("content.txt").c_str(), &raw, &len), 11);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(KX_Msg_VerifyFile(pki("p7-sha256.der").c_str(), nullptr, &len), -1);
}

TEST(MsgVerifyFileVsCertFile, TheFilesFirstCertificateMustNameASigner) {
    struct Case {
        std::string message;
        std::string certificate;
        int expected;
    };
    // The certificate comes from the second file, so a message that carries none still verifies. A
    // store that opens but is empty gives 100, one that cannot be opened gives 18, and a
    // certificate that names no signer gives 22, just as a broken signature does.
    const Case cases[] = {
        {pki("p7-sha256.der"), pki("signer.pem"), 0},
        {pki("p7-no-certs.der"), pki("signer.pem"), 0},
        {pki("p7-two-signers.der"), pki("signer2.pem"), 0},
        {pki("p7-sha256.der"), pki("signer2.pem"), 22},
        {pki("p7-substituted.der"), pki("signer.pem"), 22},
        {pki("p7-tampered-content.der"), pki("signer.pem"), 22},
        {pki("p7-sha256.der"), pki("p7-no-certs.der"), 100},
        {pki("p7-sha256.der"), pki("bundle-empty.pem"), 18},
        {pki("p7-sha256.der"), fixture("no-such-file.pem"), 18},
        {pki("content.txt"), pki("signer.pem"), 11},
    };
    tarnelle_test::TempDir dir;
    const auto expected = readBytes(pki("content.txt"));
    for (const auto& c : cases) {
        uint32_t len = 0;
        // A null content pointer is accepted here and only the verdict counts, whereas
        // KX_Msg_VerifyFile answers -1 to it.
        EXPECT_EQ(
            KX_Msg_VerifyFile_vs_CertF(c.message.c_str(), c.certificate.c_str(), nullptr, &len),
            c.expected)
            << c.message << " " << c.certificate;
        void* raw = nullptr;
        EXPECT_EQ(KX_Msg_VerifyFile_vs_CertF(c.message.c_str(), c.certificate.c_str(), &raw, &len),
                  c.expected);
        // Takes ownership whatever the verdict, so a buffer handed over along with a failure is
        // released too.
        std::unique_ptr<void, Free> content(raw);
        if (c.expected == 0) {
            EXPECT_EQ(bytesOf(raw, len), expected);
        }

        const std::string out = dir.file("verified.out");
        // All cases share one output path. Without the removal, a file from an earlier success
        // would make a later failure look as if it had written content.
        std::filesystem::remove(out);
        EXPECT_EQ(
            KX_Msg_VerifyFile_vs_CertF_2File(c.message.c_str(), c.certificate.c_str(), out.c_str()),
            c.expected);
        EXPECT_EQ(std::filesystem::exists(out), c.expected == 0) << c.message;
        if (c.expected == 0) {
            EXPECT_EQ(readBytes(out), expected);
        }
    }
}

TEST(MsgGetContentFromFile, ReadsWithoutVerifying) {
    void* raw = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(KX_Msg_getContent_fromFile(pki("p7-tampered-sig.der").c_str(), &raw, &len), 0);
    std::unique_ptr<void, Free> content(raw);
    EXPECT_EQ(bytesOf(raw, len), readBytes(pki("content.txt")));
    // The call may overwrite raw freely, since content already holds the first buffer.
    EXPECT_EQ(KX_Msg_getContent_fromFile(pki("empty.bin").c_str(), &raw, &len), 11);
}

}  // namespace
