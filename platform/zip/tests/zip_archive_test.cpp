/*
 * Tests the public archive routines against files on disk. The fixture makes one scratch folder
 * for the suite and has a Python script fill it with hostile archives; the tests unpack these into
 * a work folder that SetUp empties, and TearDown checks that the sibling folder kept its listing.
 * Two more tests need no fixture: one checks where stored names land, the other creates an archive
 * and has the unzip tool read it.
 */
#include "vexel/zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "run_tool.h"
#include "scratch_folder.h"

namespace vexel::platform::zip {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using platform::testing::RunTool;

// The stream is a temporary, closed at the end of the statement, so the text is in the file when
// the next step reads it.
void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One set of hostile archives for the whole suite; each test unpacks into a fresh work folder
// with a sibling folder beside it that must never change.
class ZipExtraction : public ::testing::Test {
  protected:
    // The file in outside is written before the script runs and before SetUp takes its first
    // listing, so that it belongs to the state to be kept.
    static void SetUpTestSuite() {
        root_ = new platform::testing::ScratchFolder();
        fs::create_directories(fixtures());
        fs::create_directories(outside());
        WriteFile(outside() / "thesis.odt", "the user's own file\n");
        const auto made = RunTool({"/usr/bin/python3", VEXEL_HOSTILE_ZIPS_SCRIPT,
                                   fixtures().string(), outside().string()});
        ASSERT_EQ(made.exitCode, 0);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        fs::remove_all(work());
        fs::create_directories(work());
        outsideBefore_ = ListTree(outside());
    }
    // ListTree gives names and sizes, not content, so an overwrite of equal length passes here;
    // the link test reads thesis.odt itself.
    void TearDown() override { EXPECT_EQ(ListTree(outside()), outsideBefore_); }

    static fs::path fixtures() { return root_->path() / "fixtures"; }
    static fs::path outside() { return root_->path() / "outside"; }
    static fs::path work() { return root_->path() / "work folder; \"quoted\""; }

    static platform::testing::ScratchFolder* root_;
    std::vector<std::string> outsideBefore_;
};

platform::testing::ScratchFolder* ZipExtraction::root_ = nullptr;

// Tree lines have ListTree's form, sorted: "ok.txt 3" is a file of 3 bytes and "sub/" a folder.
// Skipped names stand in archive order.
struct HostileCase {
    const char* archive;
    std::vector<std::string> tree;  // the work folder afterwards
    std::vector<std::string> skipped;
};

TEST_F(ZipExtraction, HostileEntriesAreSkippedAndNothingLandsOutside) {
    // fixtures() ends in "fixtures", so this is /tmp/fixtures-abs.txt, the name expected as
    // skipped for absolute.zip.
    const std::string absolute = "/tmp/" + fixtures().filename().string() + "-abs.txt";
    const std::vector<HostileCase> cases = {
        {"traversal.zip",
         {"inside.txt 7", "ok.txt 3", "sub/", "sub/good.txt 5"},
         {"../evil-up.txt", "sub/../../evil-inner.txt"}},
        {"absolute.zip", {"ok.txt 3"}, {"/tmp/fixtures-abs.txt"}},
        {"backslash.zip",
         {"ok.txt 3"},
         {"..\\evil-back.txt", "C:/evil-drive.txt", "c:evil-drive2.txt"}},
        // Without the link, its folder is an ordinary one of the work folder.
        {"symlink.zip", {"link/", "link/evil-link.txt 5", "ok.txt 3"}, {"link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::remove_all(work());
        fs::create_directories(work());
        const auto before = ListTree(root_->path());
        const ExtractReport report = ExtractAll(fixtures() / c.archive, work());
        EXPECT_EQ(ListTree(work()), c.tree);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_FALSE(fs::exists(absolute));
        // Only the work folder changed.
        std::vector<std::string> after = ListTree(root_->path()), beforeOutsideWork, afterOutsideWork;
        // ListTree writes the work folder itself with a closing slash, so this prefix drops its
        // own line as well as those below it.
        const std::string prefix = work().filename().string() + "/";
        for (const auto& e : before)
            if (e.rfind(prefix, 0) != 0) beforeOutsideWork.push_back(e);
        for (const auto& e : after)
            if (e.rfind(prefix, 0) != 0) afterOutsideWork.push_back(e);
        EXPECT_EQ(afterOutsideWork, beforeOutsideWork);
    }
}

TEST_F(ZipExtraction, ArchivesOverTheCapsAreRefusedWhole) {
    for (const char* archive : {"bomb.zip", "many.zip"}) {
        SCOPED_TRACE(archive);
        EXPECT_THROW(ExtractAll(fixtures() / archive, work()), ZipError);
        // The tree stays empty because the caps are checked on the entry list, before the first
        // folder is made.
        EXPECT_TRUE(ListTree(work()).empty());
    }
    // Caps of the caller's choosing.
    EXPECT_THROW(ExtractAll(fixtures() / "traversal.zip", work(), {.maxEntries = 4}), ZipError);
    // The declared sizes in folders.zip add up to 4 bytes: a cap of 3 refuses them and a cap of
    // exactly 4 lets them through.
    EXPECT_THROW(ExtractAll(fixtures() / "folders.zip", work(), {.maxTotalBytes = 3}), ZipError);
    EXPECT_TRUE(ListTree(work()).empty());
    EXPECT_NO_THROW(ExtractAll(fixtures() / "folders.zip", work(), {.maxTotalBytes = 4}));
}

TEST_F(ZipExtraction, DamagedDataLeavesNoHalfWrittenFile) {
    // An entry that inflates to more than it declares, one whose CRC fails, and a cut archive.
    for (const char* archive : {"lying.zip", "crc.zip", "damaged.zip"}) {
        SCOPED_TRACE(archive);
        fs::remove_all(work());
        fs::create_directories(work());
        EXPECT_THROW(ExtractAll(fixtures() / archive, work()), ZipError);
        // An empty tree also rules out a leftover temporary file, since ListTree lists names that
        // begin with a dot too.
        EXPECT_TRUE(ListTree(work()).empty());
    }
    EXPECT_THROW(ExtractAll(fixtures() / "missing.zip", work()), ZipError);
    EXPECT_THROW(ListEntries(fixtures() / "damaged.zip"), ZipError);
}

TEST_F(ZipExtraction, ExistingFilesAreReplacedAndLinksNotFollowed) {
    // The read-only mode does not stop the replacement: the rename needs write permission on the
    // folder, not on the old file.
    WriteFile(work() / "ok.txt", "old content\n");
    ::chmod((work() / "ok.txt").c_str(), 0444);
    // MakeFolders refuses a link in place of a folder, so sub/good.txt is skipped; the link at a
    // file's final name is replaced by the rename.
    fs::create_directory_symlink(outside(), work() / "sub");
    fs::create_symlink(outside() / "thesis.odt", work() / "inside.txt");
    const ExtractReport report = ExtractAll(fixtures() / "traversal.zip", work());
    EXPECT_EQ(ReadFile(work() / "ok.txt"), "ok\n");
    // The linked folder is not written through; the link named like a file is replaced.
    EXPECT_FALSE(fs::exists(outside() / "good.txt"));
    EXPECT_FALSE(fs::is_symlink(work() / "inside.txt"));
    EXPECT_EQ(ReadFile(work() / "inside.txt"), "inside\n");
    EXPECT_EQ(ReadFile(outside() / "thesis.odt"), "the user's own file\n");
    EXPECT_NE(std::find(report.skipped.begin(), report.skipped.end(), "sub/good.txt"),
              report.skipped.end());
}

TEST_F(ZipExtraction, ListingGivesEntriesInArchiveOrder) {
    const auto entries = ListEntries(fixtures() / "folderfirst.zip");
    ASSERT_EQ(entries.size(), 3u);
    // "x/" before "b.xsl" is not alphabetical, so a sorted list would fail here.
    EXPECT_EQ(entries[0].name, "x/");
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "x/a.xsl");
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_EQ(entries[2].name, "b.xsl");
    const auto links = ListEntries(fixtures() / "symlink.zip");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_TRUE(links[0].isSymlink);
    EXPECT_FALSE(links[1].isSymlink);
}

// Normalizing comes before the check for "..": "x/../a.xsl" becomes "a.xsl" and stays,
// "x/../../a.xsl" becomes "../a.xsl" and is refused. The explicit length 3 keeps the zero byte in
// the last name.
TEST(ConfinedEntryPath, NamesThatLeaveTheTargetHaveNoPlace) {
    const fs::path target = "/w";
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cases = {
        {"a.xsl", fs::path("/w/a.xsl")},
        {"x/y/a.xsl", fs::path("/w/x/y/a.xsl")},
        {"x/../a.xsl", fs::path("/w/a.xsl")},
        {"./a.xsl", fs::path("/w/a.xsl")},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../a.xsl", std::nullopt},
        {"x/../../a.xsl", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:/a.xsl", std::nullopt},
        {"x\\a.xsl", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ConfinedEntryPath(target, name), expected);
    }
}

TEST(ZipCreation, ArchiveWithTheLongestCommentReadsBackWithUnzip) {
    platform::testing::ScratchFolder folder;
    WriteFile(folder / "doc.xml", "<doc>text</doc>\n");
    WriteFile(folder / "style.xsl", std::string(5000, 'x'));
    std::string comment(kMaxArchiveComment, 'c');
    // "signed by" has 9 characters, so the replacement leaves the comment at 65,535 bytes.
    comment.replace(0, 9, "signed by");
    const fs::path archive = folder / "out.zip";
    CreateArchive(archive, {{"doc.xml", folder / "doc.xml"}, {"xsl/style.xsl", folder / "style.xsl"}},
                  comment);
    EXPECT_EQ(ArchiveComment(archive), comment);
    // unzip -t checks the stored checksums; RunTool's -1 for a tool that cannot be started fails
    // the test too.
    EXPECT_EQ(RunTool({"unzip", "-tq", archive.string()}).exitCode, 0);
    const auto printed = RunTool({"unzip", "-zq", archive.string()});
    EXPECT_NE(printed.output.find("signed by"), std::string::npos);
    fs::create_directories(folder / "back");
    EXPECT_EQ(RunTool({"unzip", "-q", archive.string(), "-d", (folder / "back").string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(folder / "back" / "xsl" / "style.xsl"), std::string(5000, 'x'));

    // One byte over the longest comment is refused before the archive is opened.
    EXPECT_THROW(CreateArchive(archive, {}, comment + "c"), std::invalid_argument);
    EXPECT_THROW(CreateArchive(folder / "bad.zip", {{"gone", folder / "gone.txt"}}), ZipError);
}

}  // namespace
}  // namespace vexel::platform::zip
