// The message layer under the library: what its C shell relies on without showing it.
#include <cryptomsg/cryptomsg.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using tarnelle_test::pki;

TEST(SignerIdEncoding, RoundTripsAndRefusesDamagedBytes) {
    auto store = cryptomsg::CertStore::fromFile(pki("signer.pem"));
    ASSERT_TRUE(store && store->first());
    const cryptomsg::SignerId id = store->first()->issuerAndSerial();
    const std::vector<uint8_t> bytes = id.encode();

    auto back = cryptomsg::SignerId::decode(bytes);
    ASSERT_TRUE(back);
    // The round trip is judged by use: the decoded identifier must still match the certificate it
    // was taken from.
    EXPECT_TRUE(store->first()->matches(*back));

    // The cuts run from no bytes at all to just the last byte missing, so a decoder that accepts a
    // shortened final field would fail here too.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{9}, bytes.size() - 1})
        EXPECT_FALSE(cryptomsg::SignerId::decode(std::span(bytes).first(cut))) << cut;
    std::vector<uint8_t> oversized = bytes;
    oversized[4] = 0xFF;  // the issuer's length now runs past the end
    EXPECT_FALSE(cryptomsg::SignerId::decode(oversized));
}

TEST(DisplayName, CutNeverSplitsACharacter) {
    auto store = cryptomsg::CertStore::fromFile(pki("signer-utf8.pem"));
    ASSERT_TRUE(store && store->first());
    const cryptomsg::Certificate& cert = *store->first();
    // The limit counts bytes, not characters. With 3, "Zo" uses two and "ë" needs two more, so the
    // name stops at two bytes; with 4 the letter fits exactly. 255 leaves this name whole.
    EXPECT_EQ(cert.simpleDisplayName(255), "Zoë Šimić Ærø");
    EXPECT_EQ(cert.simpleDisplayName(3), "Zo");  // "ë" takes bytes 3 and 4
    EXPECT_EQ(cert.simpleDisplayName(4), "Zoë");
}

TEST(DisplayName, FallsBackFromCommonNameToOtherParts) {
    struct Case {
        std::string path;
        std::string name;
    };
    // After the first case, each file lacks a common name and shows one substitute: unit, mail
    // address or country. A subject with none of them gives an empty string, not an error.
    const Case cases[] = {
        {pki("inter-ca.pem"), "Test Intermediate CA"},
        {tarnelle_test::fixture("unit-only.pem"), "Tarnelle Unit"},
        {tarnelle_test::fixture("mail-only.pem"), "someone@example.test"},
        {tarnelle_test::fixture("country-only.pem"), "IT"},
        {tarnelle_test::fixture("noname.pem"), ""},
    };
    for (const auto& c : cases) {
        auto store = cryptomsg::CertStore::fromFile(c.path);
        ASSERT_TRUE(store && store->first()) << c.path;
        EXPECT_EQ(store->first()->simpleDisplayName(255), c.name) << c.path;
    }
}

}  // namespace
