// Data blocks followed by a 128-byte SHA-1 RSA signature, made by `openssl dgst -sign`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnelle.h"
#include "test_support.h"

namespace {

using tarnelle_test::fixture;
using tarnelle_test::pki;
using tarnelle_test::readBytes;
using Bytes = std::vector<uint8_t>;

// Builds the copy through reverse iterators, so a big-endian signature comes out little-endian and
// a second call would restore it.
Bytes reversed(Bytes bytes) { return Bytes(bytes.rbegin(), bytes.rend()); }

Bytes join(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Works on its own copy, so the fixture bytes can be used again by the next case. XOR with 0x01
// changes exactly one bit, so the byte is sure to differ, and at() throws on an index past the end
// instead of writing outside a short fixture.
Bytes flipped(Bytes bytes, std::size_t at) {
    bytes.at(at) ^= 0x01;
    return bytes;
}

// Hands over data and signature as one buffer with its total length; the function under test has
// to find the border between them itself.
int checkBlock(const Bytes& block, const std::string& cert, int verbose = 0) {
    return KX_verify_basic_Zebrin_signature(block.data(), static_cast<int>(block.size()),
                                            cert.c_str(), verbose);
}

TEST(BasicBlock, SignatureInEitherByteOrder) {
    const Bytes data = readBytes(fixture("block-data.bin"));
    const Bytes bigEndian = readBytes(fixture("block-sig.bin"));
    // With a 128-byte signature this leaves 72 bytes of data, so index 10 below falls in the data
    // and index 60 in the signature. The literal length 200 in KeyAndArgumentFailures rests on the
    // same sizes.
    ASSERT_EQ(data.size() + bigEndian.size(), 200u);
    const std::string cert = pki("rsa-cert.pem");
    struct Case {
        const char* what;
        Bytes block;
        int expected;
    };
    // Both byte orders of one signature must give 0, and a changed byte must give 22 whichever
    // order is used. In the little-endian change the flip comes after the reversal, so index 5
    // hits what was byte 127 - 5 = 122 of the big-endian form.
    const Case cases[] = {
        {"big-endian, as the tool writes it", join(data, bigEndian), 0},
        {"little-endian, as the platform keeps it", join(data, reversed(bigEndian)), 0},
        {"one data byte changed", join(flipped(data, 10), bigEndian), 22},
        {"one signature byte changed", join(data, flipped(bigEndian, 60)), 22},
        {"one signature byte changed, little-endian", join(data, flipped(reversed(bigEndian), 5)),
         22},
        {"the long shared fixture block", readBytes(pki("rsa-block.bin")), 0},
        {"one byte of data",
         join(readBytes(fixture("block1-data.bin")), readBytes(fixture("block1-sig.bin"))), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(checkBlock(c.block, cert), c.expected) << c.what;
}

TEST(BasicBlock, KeyAndArgumentFailures) {
    const Bytes block =
        join(readBytes(fixture("block-data.bin")), readBytes(fixture("block-sig.bin")));
    EXPECT_EQ(checkBlock(block, pki("signer.pem")), 22);  // someone else's key
    // An unsuitable kind of key gives -1, which keeps it apart from the 22 of a usable key that
    // does not match the signature.
    EXPECT_EQ(checkBlock(block, fixture("ec-cert.pem")), -1);
    // The certificate file decides the code here: this one gives 100, while bundle-empty.pem and a
    // path that does not exist share 18.
    EXPECT_EQ(checkBlock(block, pki("empty.bin")), 100);
    EXPECT_EQ(checkBlock(block, pki("bundle-empty.pem")), 18);
    EXPECT_EQ(checkBlock(block, fixture("no-such-cert.pem")), 18);
    // Only the last 128 bytes are passed, which leaves no data in front of the signature. Together
    // with the one-byte case above, this puts the shortest accepted block at 129 bytes.
    EXPECT_EQ(checkBlock(Bytes(block.end() - 128, block.end()), pki("rsa-cert.pem")), -1);
    // The length stays at 200 in both null cases, so the -1 can only come from the missing
    // pointer.
    EXPECT_EQ(KX_verify_basic_Zebrin_signature(nullptr, 200, pki("rsa-cert.pem").c_str(), 0), -1);
    EXPECT_EQ(KX_verify_basic_Zebrin_signature(block.data(), 200, nullptr, 0), -1);
}

TEST(Sha1RsaSignature, SignatureMustBe128Bytes) {
    const Bytes data = readBytes(fixture("block-data.bin"));
    const Bytes sig = readBytes(fixture("block-sig.bin"));
    const Bytes longSig = readBytes(fixture("block-sig2048.bin"));
    const std::string rsa = pki("rsa-cert.pem");
    const int len = static_cast<int>(data.size());
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), len, sig.data(), 128, rsa.c_str(), 0), 0);
    // A signature of 256 bytes gives -1 and not 22: it is refused as an argument, not reported as
    // a mismatch.
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), len, longSig.data(), 256,
                                          pki("signer.pem").c_str(), 0),
              -1);
    // The buffer still holds all 128 bytes; only the stated length is one short, and that alone
    // must be refused.
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), len, sig.data(), 127, rsa.c_str(), 0), -1);
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), 0, sig.data(), 128, rsa.c_str(), 0), -1);
    EXPECT_EQ(KX_verify_SHA1RSA_signature(nullptr, len, sig.data(), 128, rsa.c_str(), 0), -1);
}

TEST(Sha1RsaSignature, VerboseOutputShowsWhichRoundVerified) {
    const Bytes data = readBytes(fixture("block-data.bin"));
    const Bytes sig = readBytes(fixture("block-sig.bin"));
    const std::string rsa = pki("rsa-cert.pem");
    const int len = static_cast<int>(data.size());

    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), len, sig.data(), 128, rsa.c_str(), 1), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // For a big-endian signature the first round fails and the second succeeds, so round 1 tries
    // the bytes as little-endian and round 2 tries the other order.
    EXPECT_NE(out.find("Verify round 1: 0\nVerify round 2: 1\n"), std::string::npos) << out;

    const Bytes little = reversed(sig);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_verify_SHA1RSA_signature(data.data(), len, little.data(), 128, rsa.c_str(), 1), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Verify round 1: 1\n"), std::string::npos) << out;
    // Success in round 1 must end the check, so a little-endian signature never reaches the second
    // round.
    EXPECT_EQ(out.find("Verify round 2"), std::string::npos) << out;
}

TEST(BasicBlock, VerboseOutputShowsTheBlockEnds) {
    const Bytes block =
        join(readBytes(fixture("block1-data.bin")), readBytes(fixture("block1-sig.bin")));
    testing::internal::CaptureStdout();
    EXPECT_EQ(checkBlock(block, pki("rsa-cert.pem"), 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The text takes 35 characters for the heading line and 16 for the byte line, 51 in all, so 64
    // leaves room for the terminator.
    char ends[64];
    // The block is 1 + 128 = 129 bytes long, so its last two bytes are at 127 and 128, and
    // block[1] is already the first byte of the signature.
    std::snprintf(ends, sizeof ends,
                  "Bytes in original/copied sequence:\n%02x %02x ... %02x %02x\n", block[0],
                  block[1], block[127], block[128]);
    EXPECT_NE(out.find(ends), std::string::npos) << out;
    // The trace line of the other function shows that the block check goes on into
    // KX_verify_SHA1RSA_signature and passes the verbose flag along.
    EXPECT_NE(out.find("\nZ\nKX_verify_SHA1RSA_signature: IN "), std::string::npos) << out;
}

}  // namespace
