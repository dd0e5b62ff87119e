// The built shared library: its dynamic symbols, and loading it beside the other signature
// library, which exports GetVersionWin and DllMain too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::set<std::string> dynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    // The deleter closes the pipe on each way out. The exit status of nm is dropped, so a failed
    // run shows up only as missing names in the comparison.
    std::unique_ptr<FILE, decltype(&pclose)> nm(
        popen(("nm -D --defined-only '" + library + "'").c_str(), "r"), &pclose);
    if (!nm) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm.get())) {
        std::string text(line);
        const auto last = text.find_last_of(' ');
        // The name is what follows the last space, and the 2 takes off that space and the newline
        // kept by fgets. For "00001130 T DllMain\n" the size is 19 and last is 10, so 19 - 10 - 2
        // = 7 characters remain.
        if (last != std::string::npos) names.insert(text.substr(last + 1, text.size() - last - 2));
    }
    return names;
}

TEST(SharedLibrary, ExportsExactlyItsOwnFunctions) {
    // The sets are compared for equality, so a helper that becomes visible by accident fails the
    // test just as a lost function does. A new export has to be added here too.
    const std::set<std::string> expected = {
        "GetVersionWin", "DllMain", "DllRegisterServer", "kx_ram_filecontent",
        "kx_ram_filecontent_fn", "KX_Msg_fromFile", "KX_Msg_getContent", "KX_Msg_getCertInfo",
        "KX_Msg_getCerts2Store", "KX_CertStore_fromFile", "KX_CertStore_getFirstCertContext",
        "KX_CertStore_getCertContext", "KX_Cert_getName", "KX_Msg_Verify", "KX_Msg_VerifyFile",
        "KX_Msg_VerifyFile_vs_CertF", "KX_Msg_VerifyFile_vs_CertF_2File",
        "KX_Msg_getContent_fromFile", "KX_Verify_File", "KX_Decode_File", "KX_Sign_File",
        "KX_verify_SHA1RSA_signature", "KX_verify_basic_Zebrin_signature", "KX_Cert_VerifyChain",
        "KX_Cert_GetStatus", "KX_Status2Descr", "KX_Error2Descr", "KX_LastError2Descr",
        "KX_certchain_printinfo", "KX_test_certchain",
        // the releases of the handles and the secret prompt of the signing identity
        "KX_Msg_Close", "KX_CertStore_Close", "KX_Cert_Free", "KX_Sign_SetSecretPrompt"};
    EXPECT_EQ(dynamicSymbols(TARNELLE_SO), expected);
}

TEST(SharedLibrary, BindsItsOwnDefinitionsFirst) {
    std::unique_ptr<FILE, decltype(&pclose)> readelf(
        popen(("readelf -d '" + std::string(TARNELLE_SO) + "'").c_str(), "r"), &pclose);
    ASSERT_TRUE(readelf);
    std::string dynamic;
    char line[512];
    while (std::fgets(line, sizeof line, readelf.get())) dynamic += line;
    // This mark in the dynamic section makes the loader look in the library itself first when it
    // binds the library's own references, even if a library loaded earlier exports the same name.
    EXPECT_NE(dynamic.find("SYMBOLIC"), std::string::npos) << dynamic;
}

#ifdef NADREL_SO
TEST(SharedLibrary, EachSignatureLibraryGivesItsOwnVersion) {
    using Version = char* (*)(char*);
    // The order matters: with RTLD_GLOBAL the first library's names are already in the global
    // scope when the second is loaded, which is the situation where same-named functions could be
    // mixed up.
    void* nadrel = dlopen(NADREL_SO, RTLD_NOW | RTLD_GLOBAL);
    void* tarnelle = dlopen(TARNELLE_SO, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_TRUE(nadrel) << dlerror();
    ASSERT_TRUE(tarnelle) << dlerror();
    // Eight digits of a date-like version plus the terminator make 9 bytes.
    char a[9] = {};
    char b[9] = {};
    reinterpret_cast<Version>(dlsym(tarnelle, "GetVersionWin"))(a);
    reinterpret_cast<Version>(dlsym(nadrel, "GetVersionWin"))(b);
    EXPECT_STREQ(a, "20090617");
    EXPECT_STRNE(b, "20090617");
    dlclose(tarnelle);
    dlclose(nadrel);
}
#endif

}  // namespace
