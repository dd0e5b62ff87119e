/*
 * Tests what surrounds the certificate functions: the version text, the stored error text, the
 * verification state and start-up and shutdown. That state is shared by the whole process, so
 * tests set it to a known value before checking what a call changes. The last test loads a second
 * copy of the library to show that each copy has its own state.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "nadrel.h"
#include "pki_fixture.h"

namespace {

using nadrel_test::HeapText;

TEST(Version, NineBytesEndingInNul) {
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetVersionWin(buf), buf);
    // Compares nine bytes, eight digits and the NUL; the tenth must keep its 'x'.
    EXPECT_EQ(std::memcmp(buf, "20121029\0", 9), 0);
    EXPECT_EQ(buf[9], 'x');
}

TEST(ErrorText, CopiedIntoTheCallersBufferAsItFits) {
    kx_globals_reset();
    kx_global_set_err_string("x_v_vs_CAs: NULL param");
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(kx_cert_last_error(buf, 5), -1);
    // The length is given because the five copied characters have no terminator; the sixth is the
    // untouched '#'.
    EXPECT_EQ(std::string(buf, 6), "x_v_v#");  // no terminator when the text fills the count

    std::memset(buf, '#', sizeof buf);
    kx_cert_last_error(buf, 0);
    kx_cert_last_error(nullptr, 10);
    EXPECT_EQ(buf[0], '#');

    kx_cert_last_error(buf, 30);  // a shorter text is padded with NULs up to the count
    EXPECT_STREQ(buf, "x_v_vs_CAs: NULL param");
    // The text has 22 characters, so indexes 22 to 29 are padding and 30 is the first byte beyond
    // the count.
    for (int i = 22; i < 30; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[30], '#');
}

TEST(ErrorText, LongTextsAreCutAfter1023Characters) {
    const std::string exact(1023, 'a'), longer(1500, 'b');
    EXPECT_EQ(kx_global_set_err_string(exact.c_str()), 1023);
    // A negative result reports the cut, but the first 1023 characters are stored all the same.
    EXPECT_LT(kx_global_set_err_string(longer.c_str()), 0);
    HeapText copy(kx_cert_error_str());
    EXPECT_EQ(std::string(copy.get()), std::string(1023, 'b'));

    std::string buf(2000, '#');
    kx_cert_last_error(buf.data(), 2000);  // never more than 1023 characters
    EXPECT_EQ(buf.substr(0, 1023), std::string(1023, 'b'));
    // Despite the count of 2000 there is neither a terminator nor padding after a full-length
    // text.
    EXPECT_EQ(buf[1023], '#');
}

TEST(VerificationState, ResetByTheResetAndByProcessAttach) {
    // The unary plus turns both lambdas into plain function pointers, giving the list a single
    // element type. Reason 1 is process attach in the Windows DllMain convention.
    for (auto reset : {+[] { kx_globals_reset(); }, +[] { DllMain(nullptr, 1, nullptr); }}) {
        kx_cert_vs_CA(nadrel_test::pki("signer.pem").c_str(),
                      nadrel_test::pki("root-ca.pem").c_str());
        // Makes sure there is a state to clear; otherwise the -1 checks could pass without a
        // reset.
        ASSERT_EQ(kx_cert_last_status(), 2);
        reset();
        EXPECT_EQ(kx_cert_last_status(), -1);
        EXPECT_EQ(kx_cert_last_timeval(), -1);
        EXPECT_EQ(kx_cert_last_selfsign(), -1);
        EXPECT_EQ(kx_cert_last_glitches(), -1);
        EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "");
    }
    kx_global_set_err_string("kept");
    EXPECT_EQ(DllMain(nullptr, 2, nullptr), 1);  // a thread notification leaves the state alone
    EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "kept");
}

TEST(Frame, StartAndFinishMayRepeatAndTheLibraryWorksAfterFinish) {
    EXPECT_EQ(OPENSSL_Applink(), nullptr);
    // The second round starts again after a finish, and each verification runs after the finish of
    // its round.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(kx_ossl_startup(), 0);
        EXPECT_EQ(kx_openssl_finish(), 0);
        EXPECT_EQ(kx_PKCS7_full_verification(nadrel_test::pki("p7-sha256.der").c_str(),
                                             nadrel_test::pki("bundle.pem").c_str(), 0, 1, 1),
                  0);
        EXPECT_EQ(kx_cert_last_status(), 0);
    }
}

// A second copy of the library in the process, as another library exporting the same names
// would be: each answers through its own handle and keeps its own state.
TEST(Frame, EachLoadedCopyAnswersThroughItsOwnHandle) {
    nadrel_test::ScratchFolder folder("second-copy");
    const std::string copyPath = folder / "libnadrel-copy.so";
    // The loader recognises a file it has already loaded, so a separate copy on disk is needed to
    // get a second instance.
    std::filesystem::copy_file(NADREL_LIBRARY, copyPath);
    void* handle = dlopen(copyPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using SetText = int (*)(const char*);
    using ErrorText = char* (*)();
    using Attach = int (*)(void*, uint32_t, void*);
    auto setText = reinterpret_cast<SetText>(dlsym(handle, "kx_global_set_err_string"));
    auto errorText = reinterpret_cast<ErrorText>(dlsym(handle, "kx_cert_error_str"));
    auto attach = reinterpret_cast<Attach>(dlsym(handle, "DllMain"));
    ASSERT_TRUE(setText && errorText && attach);
    // Different addresses prove that the handle does not lead back to the linked library.
    EXPECT_NE(reinterpret_cast<void*>(attach), reinterpret_cast<void*>(&DllMain));

    EXPECT_STREQ(HeapText(errorText()).get(), "");  // reset at load
    kx_global_set_err_string("first copy");
    setText("second copy");
    EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "first copy");
    // Resets the second copy alone; the text of the first must survive.
    attach(nullptr, 1, nullptr);
    EXPECT_STREQ(HeapText(errorText()).get(), "");
    EXPECT_STREQ(HeapText(kx_cert_error_str()).get(), "first copy");
    // The function pointers taken from the handle are invalid from here on.
    dlclose(handle);
}

}  // namespace
