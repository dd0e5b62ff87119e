// The fixed texts of status values and error codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tarnelle.h"

namespace {

// Keeps a null result apart from an empty text, which matters here because some inputs must give
// no text at all. The owner frees the C string after the copy is made.
std::optional<std::string> takeText(char* text) {
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!text) return std::nullopt;
    return std::string(text);
}

TEST(Status2Descr, ExactValuesOnlyAndPerKind) {
    struct Case {
        unsigned value;
        char kind;
        std::optional<std::string> text;
    };
    // The kind chooses the table: 0x10000 has one text under 'C' and another under 'T', and 128 is
    // known only under 'T'. Combined values such as 3 = 1 + 2 are not split into bits. An unknown
    // kind, including a lower-case 'c', gives null, while an unknown value of a known kind gives
    // "Status unknown".
    const Case cases[] = {
        {0, 'C', "NO ERROR: no error in status"},
        {8, 'C', "This certificate is self-signed"},
        {0x10000, 'C', "The certificate chain created is a complex chain"},
        {0x10000, 'T', "The certificate chain is not complete"},
        {128, 'T',
         "One cert in the chain was issued by a CA that the original cert had certified. "
         "(CYCLIC!!!)\n"},
        {0x400, 'C', "CERT_TRUST_INVALID_BASIC_CONSTRAINTS:"},
        {0x400, 'T', "CERT_TRUST_INVALID_BASIC_CONSTRAINTS:"},
        {128, 'C', "Status unknown"},
        {3, 'C', "Status unknown"},
        {0x40000, 'T', "Status unknown"},
        {static_cast<unsigned>(-1), 'V', "NOT BEFORE FAILURE: certificate is not valid yet"},
        {1, 'V', "NOT AFTER FAILURE: certificate is expired"},
        {0, 'V', "TIME VALIDITY OK: date is within certificate validity"},
        {2, 'V', "Status unknown"},
        {8, 'V', "Status unknown"},
        {0, 'X', std::nullopt},
        {0, 'c', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takeText(KX_Status2Descr(c.value, c.kind)), c.text) << c.value << c.kind;
}

TEST(Error2Descr, KnownCodesZeroAndOthers) {
    struct Case {
        uint32_t code;
        std::optional<std::string> text;
    };
    // Zero gives no text, whereas a code outside the known ones still gets the "UNKNOWN" text.
    const Case cases[] = {
        {0, std::nullopt},
        {6, "ERROR_INVALID_HANDLE: invalid Handle"},
        {0x8007000E, "E_OUTOFMEMORY: out of memory"},
        {0x80091005, "CRYPT_E_UNEXPECTED_ENCODING: unexpected encoding. \n"},
        {0x80093000, "CRYPT_E_OSS_ERROR: OSS error"},
        {5, "UNKNOWN: N.A"},
        {0x80091003, "UNKNOWN: N.A"},
    };
    // The upper codes do not fit a positive int, so they are kept as uint32_t and converted for
    // the call: 0x8007000E arrives as -2147024882, with the same bits.
    for (const auto& c : cases)
        EXPECT_EQ(takeText(KX_Error2Descr(static_cast<int>(c.code))), c.text) << c.code;
}

}  // namespace
