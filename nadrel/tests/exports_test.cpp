/*
 * Inspects the built shared library from outside, running nm and readelf on the file that
 * NADREL_LIBRARY names. Its dynamic symbol table must match a fixed list of names, and its dynamic
 * section must make the library's calls bind to its own definitions. The count of exports is also
 * compared with the table in the C source, so a new export means changing the list here, both
 * counts and that table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "pki_fixture.h"

namespace {

using nadrel_test::commandOutput;

TEST(Exports, ExactlyTheLibrarysOwnNamesAreVisible) {
    const std::set<std::string> expected = {"GetVersionWin",
                                            "DllMain",
                                            "OPENSSL_Applink",
                                            "kx_ossl_startup",
                                            "kx_openssl_finish",
                                            "kx_globals_reset",
                                            "kx_cert_last_status",
                                            "kx_cert_last_timeval",
                                            "kx_cert_last_selfsign",
                                            "kx_cert_last_glitches",
                                            "kx_cert_last_error",
                                            "kx_cert_error_str",
                                            "kx_global_set_err_string",
                                            "kx_x509_info",
                                            "kx_x509_info_fn",
                                            "kx_x509_verify_vs_CAs",
                                            "kx_x509_verify_vs_OneCA",
                                            "kx_cert_full_verification",
                                            "kx_cert_vs_CA",
                                            "kx_RSA_verify_fromfile",
                                            "kx_file2PKCS7",
                                            "kx_PKCS7_get_signercert",
                                            "kx_PKCS7_get_signer_info",
                                            "kx_PKCS7_checkSig",
                                            "kx_PKCS7_checkSigNoMsg",
                                            "kx_PKCS7_full_verification",
                                            "kx_PKCS7_totSigCerts",
                                            "kx_PKCS7_totSigCerts_fn",
                                            "kx_PKCS7_getSigCert",
                                            "kx_PKCS7_verify_signer_vs_CA",
                                            "kx_PKCS7_verifyvsCA_fn",
                                            "kx_CAdES_info",
                                            "kx_PKCS7_unwrap",
                                            "kx_PKCS7_extract"};
    // A name listed twice would collapse in the set and show up here as a smaller size.
    ASSERT_EQ(expected.size(), 34u);

    // The posix format puts one symbol on a line, name first and type second. Undefined symbols,
    // which the library merely imports, are left out.
    std::istringstream listing(
        commandOutput(std::string("nm -D --defined-only --format=posix ") + NADREL_LIBRARY));
    std::set<std::string> exported;
    std::string name, type, rest;
    while (listing >> name >> type && std::getline(listing, rest)) exported.insert(name);
    // Set equality fails in both directions, for a missing export and for an internal name that
    // leaks out.
    EXPECT_EQ(exported, expected);
}

// C linkage ties this declaration to the object defined in the C source, even from inside a
// namespace.
extern "C" const int nadrel_export_count_from_c;

TEST(Exports, AllDeclaredForC) { EXPECT_EQ(nadrel_export_count_from_c, 34); }

TEST(Exports, OwnCallsBindToOwnDefinitions) {
    const std::string dynamic = commandOutput(std::string("readelf -d ") + NADREL_LIBRARY);
    // Matches the flag in either form readelf prints it. The loader then searches the library
    // itself first, so an equal name exported elsewhere cannot take over its calls.
    EXPECT_NE(dynamic.find("SYMBOLIC"), std::string::npos) << dynamic;
}

}  // namespace
