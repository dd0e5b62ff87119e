/*
 * Feeds hand-built values straight to the functions that turn certificate times, serial numbers
 * and escaped names into text, without going through certificate files. The tables put ordinary
 * forms next to empty, malformed or cut-off ones.
 */
#include "certificate_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Asn1Deleter {
    void operator()(ASN1_STRING* s) const { ASN1_STRING_free(s); }
};
using Asn1Ptr = std::unique_ptr<ASN1_STRING, Asn1Deleter>;

// ASN1_STRING_set copies the bytes without checking them against the type, so malformed times can
// be built. Passing the length keeps zero bytes, at which a C string would end.
Asn1Ptr asn1(int type, const std::string& bytes) {
    Asn1Ptr s(ASN1_STRING_type_new(type));
    ASN1_STRING_set(s.get(), bytes.data(), int(bytes.size()));
    return s;
}

// A two-digit UTCTime year from 50 on means 19xx and a smaller one 20xx: 49 gives 2049 and 50
// gives 1950. Missing seconds are filled in as 00 and GMT appears only after a final Z, but
// minutes are required. A month of 00 or 13 is refused with 1, an unsupported type with 4.
TEST(CertificateTime, UtcAndGeneralizedTimes) {
    struct Case {
        int type;
        const char* text;
        const char* expected;  // nullptr: refused
        int err;
    };
    const Case cases[] = {
        {V_ASN1_UTCTIME, "491231235959Z", "20491231 23:59:59 GMT", 0},
        {V_ASN1_UTCTIME, "500101000000Z", "19500101 00:00:00 GMT", 0},
        {V_ASN1_UTCTIME, "1210290916Z", "20121029 09:16:00 GMT", 0},
        {V_ASN1_UTCTIME, "121029091623", "20121029 09:16:23", 0},
        {V_ASN1_UTCTIME, "121329091623Z", nullptr, 1},
        {V_ASN1_UTCTIME, "120029091623Z", nullptr, 1},
        {V_ASN1_UTCTIME, "12102909Z", nullptr, 1},
        {V_ASN1_UTCTIME, "12102909x6Z", nullptr, 1},
        {V_ASN1_GENERALIZEDTIME, "20121029091623Z", "20121029 09:16:23 GMT", 0},
        {V_ASN1_GENERALIZEDTIME, "201210290916Z", "20121029 09:16:00 GMT", 0},
        {V_ASN1_GENERALIZEDTIME, "20121329091623Z", nullptr, 1},
        {V_ASN1_GENERALIZEDTIME, "2012102909Z", nullptr, 1},
        {V_ASN1_OCTET_STRING, "20121029091623Z", nullptr, 4},
    };
    for (const Case& c : cases) {
        int err = -1;
        Asn1Ptr time = asn1(c.type, c.text);
        const auto text = nadrel::formatAsn1Time(time.get(), err);
        EXPECT_EQ(err, c.err) << c.text;
        if (c.expected) {
            EXPECT_EQ(text.value_or("<none>"), c.expected) << c.text;
        } else {
            EXPECT_FALSE(text) << c.text;
        }
    }
    int err = 0;
    EXPECT_FALSE(nadrel::formatAsn1Time(nullptr, err));
    EXPECT_EQ(err, 8);
}

std::string repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// Each byte gives two digits, so a leading zero byte stays visible as 00. The minus sign comes
// from the ASN.1 type, not from the bytes, and an empty value reads 00.
TEST(CertificateSerial, HexadecimalDigits) {
    struct Case {
        int type;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {V_ASN1_INTEGER, std::string("\x00\xAB", 2), "00AB"},
        {V_ASN1_INTEGER, "", "00"},
        {V_ASN1_NEG_INTEGER, "\x01", "-01"},
        {V_ASN1_INTEGER, std::string(20, '\x5c'), repeated("5C", 20)},
    };
    for (const Case& c : cases) {
        int err = -1;
        Asn1Ptr serial = asn1(c.type, c.bytes);
        EXPECT_EQ(nadrel::serialToHex(serial.get(), err).value_or("<none>"), c.expected);
        EXPECT_EQ(err, 0);
    }
    int err = 0;
    EXPECT_FALSE(nadrel::serialToHex(nullptr, err));
    EXPECT_EQ(err, 8);
}

// An escape takes four characters, and both after the x are consumed even if only the first is a
// digit: in \xAGb, A gives byte 10, G vanishes and b is kept. With no digit at all, as in \xZZ,
// the result is a zero byte.
TEST(HexEscapes, EscapesBecomeBytes) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"/CN=Ren\\xC3\\xA9", "/CN=Ren\xC3\xA9"},
        {"\\xc3\\xa9", "\xC3\xA9"},
        {"ab", "ab"},
        {"", ""},
        {"\\x", "\\x"},
        {"\\xC", "\\xC"},     // an escape that does not fit is copied
        {"a\\xC3", "a\xC3"},  // one that just fits is read
        {"\\x A!", "\n!"},    // a leading blank is skipped
        {"\\xAGb", "\nb"},    // reading stops at the first non-digit
        {"\\x-1z", "\xFFz"},  // a sign is accepted, the low 8 bits are kept
        {"\\xZZ", std::string("\0", 1)},
        {std::string("a\0\\xC3", 6), "a"},  // stops at a NUL
    };
    for (const Case& c : cases) {
        // An exact-size copy: reading one byte too far is caught by the address sanitizer.
        std::vector<char> exact(c.text.begin(), c.text.end());
        EXPECT_EQ(nadrel::unescapeHexEscapes({exact.data(), exact.size()}), c.expected) << c.text;
    }
}

}  // namespace
