/*
 * Checks the digests of files and texts, their comparison with an expected value, the splitting of
 * a digest from a reference, and the unpacking of archives into the work folder. Expected digests
 * come from the coreutils tools and Python, so an error in the hashing code cannot confirm itself.
 * Each test gets its own folders, among them one beside the work folder whose listing before and
 * after a call shows whether anything there was touched. The messages and log lines are compared
 * word for word.
 */
#include "Digests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "run_tool.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using platform::testing::RunTool;
using testing::WrittenLogLine;

using testing::ToolDigest;
using testing::WriteFile;

class DigestTest : public ::testing::Test {
  protected:
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
    fs::path W() const { return folder.work(); }
};

TEST_F(DigestTest, FileDigestsAgreeWithTheCoreutilsTools) {
    // Three MiB, 3,145,728 bytes, so that a file read in blocks needs many of them. The formula
    // gives varied bytes that are the same on each run, so a block lost or hashed twice changes
    // the digest.
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"one byte", "a"}, {"text.xml", "<doc>caf\xC3\xA9</doc>\n"}, {"big.bin", big}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(W() / name, bytes);
        EXPECT_EQ(FileSHA1Hex(view, W() / name), ToolDigest("sha1sum", W() / name));
        EXPECT_EQ(FileSHA256Hex(view, W() / name), ToolDigest("sha256sum", W() / name));
        // The same bytes hashed from memory must agree with the file's digest, including the empty
        // input.
        EXPECT_EQ(BytesSHA256Hex(bytes), ToolDigest("sha256sum", W() / name));
    }
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(DigestTest, AFileThatCannotBeOpenedGivesTheErrorBoxAndAnEmptyDigest) {
    // A folder with a file's name exists but has no bytes to read. Taking away read permission
    // would not do, since root can read such a file anyway.
    fs::create_directory(W() / "folder.xsl");
    EXPECT_EQ(FileSHA1Hex(view, W() / "folder.xsl"), "");
    EXPECT_EQ(FileSHA256Hex(view, W() / "folder.xsl"), "");
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].icon, shell::BoxIcon::Error);
    // The two messages differ in the space after the last colon: SHA-1 has it, SHA-256 does not.
    EXPECT_EQ(view.boxes[0].text, "Error 23: Error Can not open file: " + (W() / "folder.xsl").string());
    EXPECT_EQ(view.boxes[1].text, "Error 23: Error Can not open file:" + (W() / "folder.xsl").string());
    // The path exists, so the result is a mismatch and not kDigestFileMissing, even though no
    // digest could be computed.
    EXPECT_EQ(CompareSHAExist(view, W() / "folder.xsl", std::string(40, 'A')), kDigestMismatch);
}

TEST_F(DigestTest, TextDigestHashesUtf16CodeUnits) {
    // The oracle: Python's own UTF-16 encoder and hashlib.
    for (const std::string text : {"", "a", "caf\xC3\xA9", "\xF0\x9F\x93\x9C stamp", "CA_FQA_IT.pem.p7m"}) {
        SCOPED_TRACE(text);
        // The text goes in as an argument of its own, so it needs no quoting, and end='' drops the
        // newline that would spoil the comparison. The text with "stamp" starts with a character
        // outside the basic plane, which takes two code units, four bytes, so a conversion with
        // one unit per character would fail here.
        const auto expected = RunTool({"/usr/bin/python3", "-c",
                                       "import hashlib,sys;print(hashlib.sha1(sys.argv[1].encode("
                                       "'utf-16-le')).hexdigest().upper(),end='')",
                                       text});
        EXPECT_EQ(StringSHA1Hex(text), expected.output);
    }
    // One character is two bytes.
    EXPECT_EQ(StringSHA1Hex("a"), BytesSHA1Hex(std::string("a\0", 2)));
}

TEST_F(DigestTest, ExpectedDigestsCompareByLengthAndExactCase) {
    WriteFile(W() / "style.xsl", "<xsl/>\n");
    const std::string sha1 = ToolDigest("sha1sum", W() / "style.xsl");
    const std::string sha256 = ToolDigest("sha256sum", W() / "style.xsl");
    std::string lower1 = sha1, lower256 = sha256;
    for (char& c : lower1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lower256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The length selects the algorithm: 40 digits mean SHA-1, 64 mean SHA-256. Lengths of 39, 41,
    // 63 and 0 fit neither and count as a mismatch. The digits are compared as written, so the
    // right value in lower case fails as well.
    const std::vector<std::pair<std::string, DigestCheckResult>> cases = {
        {sha1, kDigestMatches},
        {sha256, kDigestMatches},
        {lower1, kDigestMismatch},
        {lower256, kDigestMismatch},
        {sha1.substr(0, 39), kDigestMismatch},
        {sha256.substr(0, 63), kDigestMismatch},
        {sha1 + "0", kDigestMismatch},
        {"", kDigestMismatch},
    };
    for (const auto& [digest, expected] : cases) {
        SCOPED_TRACE(digest);
        EXPECT_EQ(CompareSHAExist(view, W() / "style.xsl", digest), expected);
    }
    // Matches and mismatches leave the log alone; here only the missing file below writes to it.
    EXPECT_TRUE(folder.LogLines().empty());
    EXPECT_EQ(CompareSHAExist(view, W() / "gone.xsl", sha1), kDigestFileMissing);
    EXPECT_EQ(folder.LogLines(),
              (std::vector<WrittenLogLine>{{1, "CompareSHAExist"},
                                           {2, "Non Trovato File :" + (W() / "gone.xsl").string()}}));
}

TEST_F(DigestTest, DeletingCheckRemovesOnlyMismatchedFilesInsideTheWorkFolder) {
    WriteFile(W() / "good.xsl", "good\n");
    WriteFile(W() / "bad.xsl", "bad\n");
    ::chmod((W() / "bad.xsl").c_str(), 0444);
    WriteFile(W() / "lower.xsl", "lower\n");
    const std::string good = ToolDigest("sha1sum", W() / "good.xsl");
    std::string lower = ToolDigest("sha256sum", W() / "lower.xsl");
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    EXPECT_EQ(CompareSHAExistFileAndDelete(view, W(), W() / "good.xsl", good), kDigestMatches);
    EXPECT_TRUE(fs::exists(W() / "good.xsl"));
    // This file is read-only, which must not keep it from being removed.
    EXPECT_EQ(CompareSHAExistFileAndDelete(view, W(), W() / "bad.xsl", good), kDigestMismatch);
    EXPECT_FALSE(fs::exists(W() / "bad.xsl"));
    // A bare name is looked up in the work folder. The digest has the right value but in lower
    // case, so it counts as a mismatch and the file is deleted.
    EXPECT_EQ(CompareSHAExistFileAndDelete(view, W(), "lower.xsl", lower), kDigestMismatch);
    EXPECT_FALSE(fs::exists(W() / "lower.xsl"));
    EXPECT_EQ(CompareSHAExistFileAndDelete(view, W(), W() / "gone.xsl", good), kDigestFileMissing);
    // The match on good.xsl leaves no trace. The log repeats the path as the caller gave it, which
    // is why lower.xsl appears without its folder.
    EXPECT_EQ(folder.LogLines(),
              (std::vector<WrittenLogLine>{
                  {1, "CompareSHAExistFileAndDelete"},
                  {2, "SHA errato cancellato file :" + (W() / "bad.xsl").string()},
                  {1, "CompareSHAExistFileAndDelete"},
                  {2, "SHA errato cancellato file :lower.xsl"},
                  {1, "CompareSHAExistFileAndDelete"},
                  {2, "Non Trovato File :" + (W() / "gone.xsl").string()}}));

    // The user's file beside the work folder, reached by climbing or through a link, is
    // treated as missing and never deleted.
    fs::create_symlink(folder.outside() / "thesis.odt", W() / "linked.odt");
    // Taken after the link is made and before the calls, so a difference can only come from the
    // calls.
    const auto before = ListTree(folder.outside());
    for (const fs::path& file : {W() / ".." / "outside" / "thesis.odt", folder.outside() / "thesis.odt",
                                 W() / "linked.odt", fs::path("../outside/thesis.odt")}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(CompareSHAExistFileAndDelete(view, W(), file, good), kDigestFileMissing);
    }
    EXPECT_EQ(ListTree(folder.outside()), before);
}

TEST(SplitDigestFromURL, MarkersInAnyCaseDigitsAsWritten) {
    // Exactly 40 digits in mixed case, and 64 with the tail added below, so any change of case in
    // the split would show.
    const std::string d40 = "0123456789abcdefABCDEF0123456789abcdefAB";
    const std::string d64 = d40 + "000000000011111111112222";
    struct Case {
        std::string reference;
        std::string expectedReference, expectedDigest;
        bool sha1, sha256;
    };
    // At most 40 or 64 characters are taken after the marker, so "tail" is dropped. A shorter
    // digest is returned as it is, with its flag set: here 30 digits, which the comparison then
    // rejects by length. With both markers SHA-1 wins, and the reference keeps its sha256 part.
    const std::vector<Case> cases = {
        {"http://h/a.xsl?SHA1=" + d40, "http://h/a.xsl", d40, true, false},
        {"a.xsl?sha1=" + d40 + "tail", "a.xsl", d40, true, false},
        {"a.xsl?Sha256=" + d64, "a.xsl", d64, false, true},
        {"a.xsl?sha256=" + d64.substr(0, 30), "a.xsl", d64.substr(0, 30), false, true},
        {"a.xsl?sha256=" + d64 + "?sha1=" + d40, "a.xsl?sha256=" + d64, d40, true, false},
        {"a.xsl", "a.xsl", "a.xsl", false, false},
        {"", "", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        std::string reference = c.reference, digest;
        bool sha1 = false, sha256 = false;
        SplitDigestFromURL(reference, digest, sha1, sha256);
        EXPECT_EQ(reference, c.expectedReference);
        // Without a marker the digest receives the whole reference, "a.xsl" for example, so a
        // caller has to look at the flags before using it.
        EXPECT_EQ(digest, c.expectedDigest);
        EXPECT_EQ(sha1, c.sha1);
        EXPECT_EQ(sha256, c.sha256);
    }
    // The flags are only ever set.
    std::string reference = "a.xsl", digest;
    // A caller that reuses its flags must clear them before each call, or those of an earlier
    // reference remain.
    bool sha1 = true, sha256 = true;
    SplitDigestFromURL(reference, digest, sha1, sha256);
    EXPECT_TRUE(sha1 && sha256);
}

class DeZipAllTest : public DigestTest {
  protected:
    void SetUp() override {
        fixtures_ = folder.root() / "fixtures";
        // The archives are built by a script for each test, in a folder apart from the work
        // folder, so listings of the work folder show only what a test put there.
        const auto made = RunTool({"/usr/bin/python3", VEXEL_HOSTILE_ZIPS_SCRIPT,
                                   fixtures_.string(), folder.outside().string()});
        // A fatal failure in SetUp keeps the test body from running without its archives.
        ASSERT_EQ(made.exitCode, 0);
    }
    // The archive as the payload leaves it in the work folder.
    fs::path Take(const std::string& name) {
        // Unpacking may delete the archive, so each call gets a copy and the fixture stays.
        fs::copy_file(fixtures_ / name, W() / name, fs::copy_options::overwrite_existing);
        return W() / name;
    }
    std::string InW(const std::string& name) const { return (W() / name).string(); }
    fs::path fixtures_;
};

TEST_F(DeZipAllTest, RegistersEntriesAndTheLastEntrysFolder) {
    // The entry present beforehand must be gone afterwards: the call replaces the list and does
    // not append to it.
    std::vector<std::string> filesToDelete = {"left over"};
    DeZipAll(Take("folders.zip"), W(), filesToDelete);
    // The files come first and the folder of the last entry after them, marked by its trailing
    // slash, so the folder comes up for deletion once its files are gone.
    EXPECT_EQ(filesToDelete, (std::vector<std::string>{InW("x/a.xsl"), InW("x/b.xsl"), InW("x") + "/"}));
    EXPECT_TRUE(fs::exists(W() / "x" / "b.xsl"));
    EXPECT_EQ(folder.LogLines(), (std::vector<WrittenLogLine>{
                                     {1, "DeZipAll"}, {2, "FileNamePath = " + InW("folders.zip")}}));

    // The second call registers only its own archive; the last entry has no folder part.
    DeZipAll(Take("folderfirst.zip"), W(), filesToDelete);
    EXPECT_EQ(filesToDelete, (std::vector<std::string>{InW("x/a.xsl"), InW("b.xsl")}));
}

TEST_F(DeZipAllTest, ExistingFilesAreReplacedEvenReadOnly) {
    fs::create_directory(W() / "x");
    WriteFile(W() / "x" / "a.xsl", "old\n");
    ::chmod((W() / "x" / "a.xsl").c_str(), 0444);
    std::vector<std::string> filesToDelete;
    DeZipAll(Take("folders.zip"), W(), filesToDelete);
    // Reading the content back shows that the old file was replaced and not merely left in place
    // without an error.
    std::ifstream in(W() / "x" / "a.xsl");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "a");
}

TEST_F(DeZipAllTest, HostileArchivesTouchNothingOutsideTheWorkFolder) {
    // Files of the work folder named like the refused entries' targets would be if not confined.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"traversal.zip", {InW("ok.txt"), InW("sub/good.txt"), InW("inside.txt")}},
        {"absolute.zip", {InW("ok.txt")}},
        {"backslash.zip", {InW("ok.txt")}},
        {"symlink.zip", {InW("link/evil-link.txt"), InW("ok.txt")}},
    };
    // A refused entry is neither written nor registered, yet the other entries of the same archive
    // are still unpacked, such as ok.txt in each of the four.
    for (const auto& [archive, registered] : cases) {
        SCOPED_TRACE(archive);
        const auto outsideBefore = ListTree(folder.outside());
        std::vector<std::string> filesToDelete;
        DeZipAll(Take(archive), W(), filesToDelete);
        EXPECT_EQ(filesToDelete, registered);
        EXPECT_EQ(ListTree(folder.outside()), outsideBefore);
        // These two names lie in the root folder, which the listing of the outside folder does not
        // cover.
        EXPECT_FALSE(fs::exists(folder.root() / "evil-up.txt"));
        EXPECT_FALSE(fs::exists(folder.root() / "evil-inner.txt"));
        // Refusing single entries keeps the archive, in contrast to the damaged ones below, which
        // are deleted.
        EXPECT_TRUE(fs::exists(W() / archive));
    }
}

TEST_F(DeZipAllTest, DamagedOrOversizedArchivesAreDeletedLeavingNoPartialFile) {
    WriteFile(W() / "keep.txt", "kept\n");
    for (const char* archive : {"damaged.zip", "crc.zip", "lying.zip", "bomb.zip", "many.zip"}) {
        SCOPED_TRACE(archive);
        std::vector<std::string> filesToDelete;
        DeZipAll(Take(archive), W(), filesToDelete);
        EXPECT_FALSE(fs::exists(W() / archive));
        // The listing gives names with sizes, and "kept" with its newline has 5 bytes. Nothing
        // else may remain, neither a half-written file nor a folder, and since the loop shares one
        // work folder, leftovers of one archive would also fail the next.
        EXPECT_EQ(ListTree(W()), (std::vector<std::string>{"keep.txt 5"}));
    }
}

}  // namespace
}  // namespace vexel::payload
