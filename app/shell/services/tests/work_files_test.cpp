/*
 * Runs the clean-up on real folders below a temporary one and checks what is left on disk. The
 * fixture lays out work, envelope, certificate and program folders; a test then adds files or
 * links, calls DeleteFiles and compares the remains, mostly through Listing. DeleteFiles also
 * takes a list of extra paths and leaves that list empty. It makes the work folder the current
 * directory of the whole process, so relative paths change their meaning after a call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "WorkFiles.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using testing::ReadTextFile;
using testing::TempFolder;
using testing::WriteTextFile;

// Sorted, because directory iteration has no fixed order; the order is by byte, so "E.XSL" comes
// before "a.xsl". The iterator does not enter linked folders, and it throws when the folder is
// missing, which fails the calling test.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it)
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class WorkFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(work());
        fs::create_directories(envelopes());
        fs::create_directories(folder_ / "certificati");
        fs::create_directories(folder_ / "program");
        folders_.XSLDirPath = work();
        // The envelope folder is passed with a closing "/", the other three without one.
        folders_.P7mFileDirectory = envelopes().string() + "/";
        folders_.CertDirPath = folder_ / "certificati";
        folders_.ProgramFolder = folder_ / "program";
    }
    fs::path work() const { return folder_ / "work"; }
    fs::path envelopes() const { return folder_ / "envelopes"; }

    // Declared first and so destroyed last, after the environment and the settings that refer to
    // it.
    TempFolder folder_;
    platform::testing::ScopedEnvironment env_;
    WorkFolders folders_;
    std::vector<std::string> filesToDelete_;
};

TEST_F(WorkFilesTest, KeepsStyleSheetsAndEmptiesSubfolders) {
    // The names probe the edges of the rule: "b.xsl.zip" and the upper-case "E.XSL" stay, "c.xslt"
    // and "f.xsl.xsl" go. Below a subfolder even "two.xsl" goes.
    for (const char* name : {"a.xsl", "b.xsl.zip", "c.xslt", "d.xml", "E.XSL", "f.xsl.xsl",
                             "temp.pdf", "sub/one.txt", "sub/deeper/two.xsl"})
        WriteTextFile(work() / name, name);
    DeleteFiles(folders_, filesToDelete_);
    EXPECT_EQ(Listing(work()),
              (std::vector<std::string>{"E.XSL", "a.xsl", "b.xsl.zip", "sub", "sub/deeper"}));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), work()));
}

TEST_F(WorkFilesTest, RemovesEnvelopeCopiesAndTheFixedNames) {
    // Removal goes by the name and not by the ending: "temp.xml.p7m" is deleted while "other.p7m"
    // beside it stays.
    for (const char* name : {"temp.rtf.p7m", "temp.html.p7m", "temp.xml.p7m", "temp.sxml.p7m",
                             "temp.qubs.p7m", "other.p7m"})
        WriteTextFile(envelopes() / name, "x");
    WriteTextFile(folder_ / "certificati" / "sign.der", "x");
    WriteTextFile(folder_ / "certificati" / "CA_FQA_IT.pem.p7m", "x");
    WriteTextFile(folder_ / "program" / "KarvoDigitale.jpg", "x");
    DeleteFiles(folders_, filesToDelete_);
    EXPECT_EQ(Listing(envelopes()), std::vector<std::string>{"other.p7m"});
    EXPECT_EQ(Listing(folder_ / "certificati"), std::vector<std::string>{"CA_FQA_IT.pem.p7m"});
    EXPECT_TRUE(Listing(folder_ / "program").empty());
}

TEST_F(WorkFilesTest, SymbolicLinksAreRemovedNeverFollowed) {
    WriteTextFile(folder_ / "outside" / "precious.txt", "keep");
    WriteTextFile(folder_ / "outside" / "inner" / "also.txt", "keep");
    fs::create_symlink(folder_ / "outside", work() / "linked-folder");
    fs::create_directories(work() / "sub");
    fs::create_symlink(folder_ / "outside", work() / "sub" / "deep-link");
    fs::create_symlink(folder_ / "outside" / "precious.txt", work() / "linked-file.xml");
    // Four ways to name something outside the work folder: a file through a link, a folder through
    // a link, the plain path, and a path with "..". None may reach its target, yet the list must
    // still come back empty.
    filesToDelete_ = {(work() / "linked-folder" / "precious.txt").string(),
                      (work() / "linked-folder" / "inner").string() + "/",
                      (folder_ / "outside" / "inner" / "also.txt").string(),
                      (work() / ".." / "outside" / "precious.txt").string()};

    DeleteFiles(folders_, filesToDelete_);

    EXPECT_EQ(ReadTextFile(folder_ / "outside" / "precious.txt"), "keep");
    EXPECT_EQ(ReadTextFile(folder_ / "outside" / "inner" / "also.txt"), "keep");
    // The links at the top and the one inside "sub" are gone, while "sub" itself, a real folder,
    // stays.
    EXPECT_EQ(Listing(work()), std::vector<std::string>{"sub"});
    EXPECT_TRUE(filesToDelete_.empty());
}

TEST_F(WorkFilesTest, ExtractedReadOnlyFilesAndTheirFoldersGo) {
    // A payload archive made by zip with a read-only file in a read-only folder, unpacked
    // by unzip into the work folder as an extraction would leave it.
    const fs::path source = folder_ / "source";
    WriteTextFile(source / "pkg" / "readonly.txt", "data");
    WriteTextFile(source / "pkg" / "nested" / "inner.txt", "data");
    fs::permissions(source / "pkg" / "readonly.txt", fs::perms::owner_read);
    fs::permissions(source / "pkg" / "nested" / "inner.txt", fs::perms::owner_read);
    // Deleting a file needs write permission on its folder, not on the file, so this is what makes
    // "inner.txt" hard to remove. It is set last because nothing could be created in the folder
    // afterwards.
    fs::permissions(source / "pkg" / "nested", fs::perms::owner_read | fs::perms::owner_exec);
    // The steps are joined by &&, so the status is 0 only when each of them succeeded. The archive
    // carries the permissions over to the unpacked copy.
    const std::string zip = "cd '" + source.string() + "' && zip -q -r '" +
                            (folder_ / "pkg.zip").string() + "' pkg && unzip -q '" +
                            (folder_ / "pkg.zip").string() + "' -d '" +
                            (work() / "extracted").string() + "'";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    const fs::path pkg = work() / "extracted" / "pkg";
    // Guards the setup: had the permissions been lost on the way, the test could pass without
    // proving anything.
    ASSERT_EQ(fs::status(pkg / "readonly.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);

    // Entries with a closing "/" are folders. They come after their contents, and "nested" before
    // "pkg", because a folder goes only once it is empty.
    filesToDelete_ = {(pkg / "readonly.txt").string(), (pkg / "nested" / "inner.txt").string(),
                      (pkg / "nested").string() + "/", pkg.string() + "/"};
    DeleteFiles(folders_, filesToDelete_);

    EXPECT_FALSE(fs::exists(pkg));
    EXPECT_TRUE(filesToDelete_.empty());
}

TEST_F(WorkFilesTest, AFolderEntryThatIsNotEmptyStays) {
    // Subfolders stay while their files go, so "keep" still holds "inner".
    WriteTextFile(work() / "keep" / "inner" / "a.txt", "x");
    // The work folder is listed as well and must survive; it still holds "keep".
    filesToDelete_ = {(work() / "keep").string() + "/", work().string() + "/"};
    DeleteFiles(folders_, filesToDelete_);
    EXPECT_TRUE(fs::is_directory(work() / "keep" / "inner"));
    EXPECT_TRUE(fs::is_directory(work()));
}

TEST_F(WorkFilesTest, RefusesDangerousWorkFoldersBeforeDeletingAnything) {
    WriteTextFile(envelopes() / "temp.xml.p7m", "x");
    WriteTextFile(folder_ / "program" / "DecoderVexel.ini", "x");
    // HOME points into the temporary folder, so the user's real home plays no part.
    env_.Set("HOME", (folder_ / "home").string());
    fs::create_directories(folder_ / "home");
    // An empty path, the root, the home folder and the program folder must be refused. "/" is the
    // real root here, so the refusal has to come before the first deletion; the envelope copy
    // still in place afterwards shows that it does.
    for (const fs::path& dangerous :
         {fs::path(), fs::path("/"), folder_ / "home", folder_ / "program"}) {
        // Only the work folder differs from the fixture's settings, so it alone can cause the
        // refusal.
        WorkFolders folders = folders_;
        folders.XSLDirPath = dangerous;
        EXPECT_THROW(DeleteFiles(folders, filesToDelete_), std::invalid_argument) << dangerous;
    }
    EXPECT_TRUE(fs::exists(envelopes() / "temp.xml.p7m"));
    EXPECT_TRUE(fs::exists(folder_ / "program" / "DecoderVexel.ini"));
}

TEST_F(WorkFilesTest, MissingWorkFolderEndsTheCleanUp) {
    fs::remove_all(work());
    // A refused folder gives invalid_argument, which is no system_error, so the two failures stay
    // distinct. A filesystem_error passes too, being derived from system_error.
    EXPECT_THROW(DeleteFiles(folders_, filesToDelete_), std::system_error);
}

TEST(DeleteDirTree, DeletesFilesAtEveryDepthAndKeepsTheFolders) {
    TempFolder folder;
    WriteTextFile(folder / "a" / "1.txt", "x");
    WriteTextFile(folder / "a" / "b" / "2.txt", "x");
    WriteTextFile(folder / "3.txt", "x");
    WriteTextFile(folder / "elsewhere" / "kept.txt", "x");
    fs::create_directories(folder / "tree");
    fs::rename(folder / "a", folder / "tree" / "a");
    fs::rename(folder / "3.txt", folder / "tree" / "3.txt");
    // The link must go without its target: the listing below has no "link", and "kept.txt" is
    // still there at the end.
    fs::create_symlink(folder / "elsewhere", folder / "tree" / "a" / "link");
    DeleteDirTree(folder / "tree");
    EXPECT_EQ(Listing(folder / "tree"), (std::vector<std::string>{"a", "a/b"}));
    EXPECT_TRUE(fs::exists(folder / "elsewhere" / "kept.txt"));
}

}  // namespace
}  // namespace vexel::shell
