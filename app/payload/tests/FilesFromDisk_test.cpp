/*
 * Checks which files may be opened from disk: ParserFileFO shows .fo files from the work folder
 * only, and OpenDocumentFile turns down images and unknown extensions without touching the view.
 */
#include "FilesFromDisk.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

class FilesFromDiskTest : public ::testing::Test {
  protected:
    void SetUp() override { context.XSLDirPath = folder.work(); }
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
    PayloadContext context{view};
};

TEST_F(FilesFromDiskTest, FoFilesOfTheScriptAreTakenFromTheWorkFolderOnly) {
    WriteFile(folder.work() / "doc.fo", "<fo:root/>\n");
    // The same file exists outside as well, so a refusal is due to its place and not to its
    // absence.
    WriteFile(folder.outside() / "doc.fo", "<fo:root/>\n");
    struct Case {
        fs::path file;
        std::string memo;  // empty: nothing shown
    };
    // A bare name is resolved against the work folder; a path that climbs out with ".." is refused
    // like an absolute one elsewhere.
    const std::vector<Case> cases = {
        {"doc.fo", (folder.work() / "doc.fo").string()},
        {folder.work() / "doc.fo", (folder.work() / "doc.fo").string()},
        {"../outside/doc.fo", ""},
        {folder.outside() / "doc.fo", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // Cleared so that an empty value proves this call showed nothing.
        view.signedDataFile.clear();
        view.messageLog.clear();
        ParserFileFO(context, c.file, true);
        EXPECT_EQ(view.signedDataFile.string(), c.memo);
        EXPECT_EQ(view.messageLog.empty(), c.memo.empty());
        if (!c.memo.empty()) {
            EXPECT_EQ(view.messageLog.at(0).text, "Creating file PDF...");
        }
    }
    EXPECT_TRUE(view.tabVisible[shell::kPageSignedData]);
}

TEST_F(FilesFromDiskTest, OnlyDocumentFilesAreOpenedHere) {
    for (const char* name : {"a.png", "a.jpg", "a.qub", "noextension"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenDocumentFile(context, folder.outside() / name));
    }
    EXPECT_TRUE(view.calls.empty());
}

}  // namespace
}  // namespace vexel::payload
