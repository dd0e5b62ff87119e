/*
 * Covers signed envelopes: queries on a signer, unwrapping in memory and extracting to a file.
 * Unwrap takes flags while extract takes opts, which the debug test shows turning into flags: 2
 * gives 160, or 0xA0, and 3 gives 164, or 0xA4. A failed check returns 10 from unwrap and 110 from
 * extract.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "nadrel.h"
#include "pki_fixture.h"

namespace {

using nadrel_test::fileText;
using nadrel_test::pki;

// In this table answers are zero or positive and refusals negative. D gives 256 for SHA-256 and 1
// for SHA-1. Signers count from 0, so index 1 suits the two-signer file but gives -13 for
// cades.der. Upper-case S is refused with -4, although the next test uses s.
TEST(CadesInfo, QueriesOnTheSignerInfo) {
    struct Case {
        const char* file;
        char query;
        int signer, result;
    };
    const Case cases[] = {
        {"cades.der", 'D', 0, 256},
        {"cades.der", 'd', 0, 256},
        {"cades.der", 'X', 0, 1},
        {"cades.pem", 'x', 0, 1},  // read as PEM when DER fails
        {"p7-sha256.der", 'D', 0, 256},
        {"p7-sha256.der", 'X', 0, 0},
        {"p7-sha1.der", 'D', 0, 1},
        {"p7-sha1.pem", 'D', 0, 1},
        {"p7-two-signers.der", 'D', 1, 256},
        {"cades.der", 'S', 0, -4},
        {"cades.der", 'D', 1, -13},
        {"cades.der", 'D', -1, -13},
        {"missing.der", 'D', 0, -7},
        {"content.txt", 'D', 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx_CAdES_info(pki(c.file).c_str(), c.query, c.signer), c.result)
            << c.file << " " << c.query << " " << c.signer;
    EXPECT_EQ(kx_CAdES_info(nullptr, 'D', 0), -8);
}

TEST(CadesInfo, PrintsTheSignatureValue) {
    // The signature value's DER as OpenSSL's parser shows it: the last OCTET STRING.
    const std::string dump = nadrel_test::commandOutput("openssl asn1parse -inform DER -in " +
                                                        pki("p7-sha256.der") + " | tail -n 1");
    // The dump shows only the value, while the library prints the whole DER element. Its header 04
    // 82 01 00 is the OCTET STRING tag, a marker for a two-byte length and the length 0x0100, or
    // 256 bytes, hence 512 digits.
    const std::string hex = dump.substr(dump.rfind(':') + 1, 512);
    testing::internal::CaptureStdout();
    // This query prints its answer and returns -1 even when it succeeds.
    EXPECT_EQ(kx_CAdES_info(pki("p7-sha256.der").c_str(), 's', 0), -1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("signed digest (hex): 04820100", 0), 0u) << printed;
    std::string lower = hex;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(printed, "signed digest (hex): 04820100" + lower + "\n");
}

// Flag 0x20 leaves out the certificate check and 0x04 the signature check. With 0x80 alone the
// certificate is checked with no CA to lead to, so even an intact file fails.
TEST(Unwrap, ContentAfterTheChecksTheFlagsAskFor) {
    struct Case {
        const char* file;
        int flags, result;
    };
    const Case cases[] = {
        {"p7-sha256.der", 0xA0, 0},
        {"cades.der", 0xA0, 0},
        {"p7-tampered-content.der", 0xA0, 10},
        {"p7-tampered-content.der", 0xA4, 0},  // signatures not checked
        {"p7-sha256.der", 0x80, 10},           // certificates checked, nothing trusted
        {"p7-no-certs.der", 0xA0, 10},
    };
    for (const Case& c : cases) {
        int err = 0;
        PKCS7* p7 = kx_file2PKCS7(pki(c.file).c_str(), &err, "D");
        ASSERT_NE(p7, nullptr) << c.file;
        void* content = nullptr;
        int length = -1;
        EXPECT_EQ(kx_PKCS7_unwrap(0, nullptr, p7, c.flags, &content, &length), c.result)
            << c.file << " " << c.flags;
        if (c.result == 0) {
            const std::string got(static_cast<char*>(content), size_t(length));
            const std::string original = fileText(pki("content.txt"));
            EXPECT_EQ(got.size(), original.size()) << c.file;
            // Tampered content has the original length but other bytes, so 0xA4 must hand it over
            // as it is.
            EXPECT_EQ(got == original, std::string(c.file).find("tampered") == std::string::npos)
                << c.file;
        }
        // free() accepts the NULL that stays in place when no content was handed over.
        std::free(content);
        PKCS7_free(p7);
    }
}

TEST(Unwrap, FailureIsReportedToTheErrorBio) {
    int err = 0;
    PKCS7* p7 = kx_file2PKCS7(pki("p7-tampered-sig.der").c_str(), &err, "D");
    BIO* errors = BIO_new(BIO_s_mem());
    void* content = nullptr;
    int length = 0;
    EXPECT_EQ(kx_PKCS7_unwrap(0, errors, p7, 0xA0, &content, &length), 10);
    char* text = nullptr;
    // The pointer leads into the BIO's own memory and has no terminator, so the text is built from
    // the size before the BIO is freed.
    const long size = BIO_get_mem_data(errors, &text);
    EXPECT_EQ(std::string(text, size_t(size)), "ERROR: in (non-)verification, err 0\n");
    EXPECT_EQ(content, nullptr);
    BIO_free(errors);
    PKCS7_free(p7);
}

// PEM input is refused with 65 just like plain text. p7-tampered-sig.der passes with opts 3
// because signatures are then not checked; opts 0 asks for the certificate check and fails with
// 110.
TEST(Extract, WritesTheContentOnlyAfterTheChecksPassed) {
    nadrel_test::ScratchFolder folder("extract");
    const std::string out = folder / "out.txt";
    struct Case {
        const char* file;
        int opts, result;
    };
    const Case cases[] = {
        {"p7-sha256.der", 2, 0},
        {"cades.der", 2, 0},
        {"p7-expired.der", 2, 0},
        {"p7-tampered-content.der", 2, 110},
        {"cades-tampered-content.der", 2, 110},
        {"p7-tampered-sig.der", 3, 0},
        {"p7-sha256.der", 0, 110},
        {"p7-sha256.pem", 2, 65},
        {"content.txt", 2, 65},
        {"missing.der", 2, 58},
    };
    for (const Case& c : cases) {
        // Each row starts from a known output file, so a failed extraction that had emptied or
        // overwritten it would show.
        nadrel_test::writeFile(out, "previous");
        testing::internal::CaptureStdout();
        EXPECT_EQ(kx_PKCS7_extract(0, pki(c.file).c_str(), c.opts, out.c_str()), c.result)
            << c.file;
        // Ends the capture, which must happen before the next row starts another; even dbg 0
        // prints a line.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fileText(out), c.result == 0 ? fileText(pki("content.txt")) : "previous")
            << c.file;
    }
    EXPECT_EQ(kx_PKCS7_extract(0, nullptr, 2, out.c_str()), 55);
    EXPECT_EQ(kx_PKCS7_extract(0, pki("p7-sha256.der").c_str(), 2, nullptr), 55);
    EXPECT_EQ(kx_PKCS7_extract(0, pki("p7-sha256.der").c_str(), 2,
                               (folder / "no/such/folder/out.txt").c_str()),
              75);
}

TEST(Extract, ReadOnlyInputIsExtracted) {
    nadrel_test::ScratchFolder folder("extract-read-only");
    const std::string in = folder / "in.p7m";
    std::filesystem::copy_file(pki("cades.der"), in);
    // Replaces all permissions with owner read, so an ordinary user could not open the input for
    // writing as well.
    std::filesystem::permissions(in, std::filesystem::perms::owner_read);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kx_PKCS7_extract(0, in.c_str(), 2, (folder / "out.txt").c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fileText(folder / "out.txt"), fileText(pki("content.txt")));
}

// The whole output is compared, so the order of the lines counts. The flags add up as 128 + 32 =
// 160 for opts 2, with a further 4 for opts 3.
TEST(Extract, DebugLinesByLevel) {
    nadrel_test::ScratchFolder folder("extract-debug");
    const std::string out = folder / "out.txt";
    struct Case {
        int dbg, opts;
        const char* lines;
    };
    const Case cases[] = {
        {0, 2, "DEBUG: IN fp OK\n"},
        {31, 3,
         "DEBUG: will NOT verify sigs\nDEBUG: will NOT verify crts\nDEBUG: vflags = 164\n"
         "DEBUG: IN fp OK\n"},
        {51, 2,
         "DEBUG: will NOT verify crts\nDEBUG: vflags = 160\nDEBUG: IN fp OK\n"
         "DEBUG: IN files OK\nDEBUG: IN P7 OK\nDEBUG: kx_PKCS7_unwrap on the move...\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(kx_PKCS7_extract(c.dbg, pki("p7-sha256.der").c_str(), c.opts, out.c_str()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines) << c.dbg;
    }
}

}  // namespace
