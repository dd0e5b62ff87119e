#include <gtest/gtest.h>

#include <fstream>

#include "scratch_folder.h"
#include "vexel/system/ProtectedText.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

TEST(ProtectedText, RoundTripsUnderTheUsersKeyOnly) {
    testing::ScratchFolder scratch;
    const fs::path key = scratch / "config" / "DecoderVexel" / "protection.key";
    for (const std::string& plain :
         {std::string(), std::string("pw"), std::string(300, 'x'), std::string("with\0nul", 8)}) {
        const std::string sealed = ProtectText(plain, key);
        EXPECT_TRUE(IsProtectedText(sealed));
        EXPECT_EQ(sealed.find('\n'), std::string::npos);
        EXPECT_EQ(UnprotectText(sealed, key), plain);
    }
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(key.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(key), 32u);

    // The same text sealed twice differs (fresh nonce), and both open.
    const std::string a = ProtectText("same", key), b = ProtectText("same", key);
    EXPECT_NE(a, b);
    EXPECT_EQ(UnprotectText(b, key), "same");

    const fs::path otherKey = scratch / "other" / "protection.key";
    ProtectText("x", otherKey);
    EXPECT_FALSE(UnprotectText(a, otherKey));
    EXPECT_FALSE(UnprotectText(a, scratch / "missing.key"));
}

TEST(ProtectedText, AlteredOrForeignTextsDoNotOpen) {
    testing::ScratchFolder scratch;
    const fs::path key = scratch / "k" / "protection.key";
    std::string sealed = ProtectText("secret", key);
    std::string altered = sealed;
    altered[kProtectedPrefix.size() + 20] =
        altered[kProtectedPrefix.size() + 20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(UnprotectText(altered, key));
    EXPECT_FALSE(UnprotectText(sealed.substr(0, sealed.size() - 4), key));
    EXPECT_FALSE(UnprotectText("plain text", key));
    EXPECT_FALSE(UnprotectText(std::string(kProtectedPrefix) + "!!!!", key));
    EXPECT_FALSE(UnprotectText(std::string(kProtectedPrefix), key));
    EXPECT_FALSE(IsProtectedText("vxp0:abc"));
}

TEST(ProtectedText, SealsUnderAKeyMadeByAnotherRun) {
    testing::ScratchFolder scratch;
    const fs::path key = scratch / "k" / "protection.key";
    const std::string sealed = ProtectText("kept", key);
    // A later run reads the key file again instead of making a new one.
    const std::string again = ProtectText("kept", key);
    EXPECT_EQ(UnprotectText(sealed, key), "kept");
    EXPECT_EQ(UnprotectText(again, key), "kept");
}

}  // namespace
}  // namespace vexel::platform
