/*
 * Checks the digests that references in an XML document carry, using real files and digests from
 * the system tools. Each test writes temp.xml with references and passes it to VerifyXML,
 * FindVerifiedReference or VerifyXMLZipReference. VerifyXML answers with the number of verified
 * references or a failure code, FindVerifiedReference with a path or an empty string. The checks
 * also act on the disk, since a file whose digest is wrong gets deleted, so the order of calls
 * within a test matters.
 */
#include "ReferencedFiles.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using testing::ToolDigest;
using testing::WriteFile;

class ReferencedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The three files differ in content, so the digest of one can serve as a wrong digest for
        // another.
        fs::create_directories(W() / "img");
        WriteFile(W() / "a.png", "first\n");
        WriteFile(W() / "img" / "logo.png", "logo\n");
        WriteFile(W() / "c.png", "third\n");
    }
    fs::path W() const { return folder.work(); }
    // Yields the digits in upper case, the form the check accepts; a test below lowers them to get
    // a mismatch.
    std::string Sha1(const std::string& name) const { return ToolDigest("sha1sum", W() / name); }
    std::string Sha256(const std::string& name) const { return ToolDigest("sha256sum", W() / name); }
    std::string InW(const std::string& name) const { return W().string() + "/" + name; }
    // Puts each reference on a line of its own in temp.xml and overwrites that file on each call.
    // A path returned earlier then names the new content, so a document must be checked before the
    // next one is made.
    fs::path Xml(const std::string& body) const {
        WriteFile(W() / "temp.xml", "<?xml version=\"1.0\"?>\r\n<doc>\r\n" + body + "</doc>\r\n");
        return W() / "temp.xml";
    }
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
};

TEST_F(ReferencedFilesTest, NoDigestReference) {
    const fs::path xml = Xml("<img src=\"a.png\"/>\r\n");
    // The same document gives three different answers: a count of 0, a code of its own and an
    // empty path.
    EXPECT_EQ(VerifyXML(view, W(), xml), 0);
    EXPECT_EQ(VerifyXMLZipReference(view, W(), xml), kNoDigestReference);
    EXPECT_EQ(FindVerifiedReference(view, W(), xml), "");
}

TEST_F(ReferencedFilesTest, EveryReferenceVerifiedMarkersInAnyCaseDigitsExactly) {
    const fs::path xml = Xml("<img src=\"a.png?sha1=" + Sha1("a.png") + "\"/>\r\n" +
                             "<img href=\"img/logo.png?SHA256=" + Sha256("img/logo.png") + "\"/>\r\n" +
                             "<ref>c.png?Sha1=" + Sha1("c.png") + "</ref>\r\n");
    EXPECT_EQ(VerifyXML(view, W(), xml), 3);
    // With three verified references, the path returned is that of the last one.
    EXPECT_EQ(FindVerifiedReference(view, W(), xml), InW("c.png"));
    // A line with both markers is checked under each.
    const fs::path both = Xml("<x a=\"a.png?sha1=" + Sha1("a.png") + "\" b=\"c.png?sha256=" +
                              Sha256("c.png") + "\"/>\r\n");
    EXPECT_EQ(VerifyXML(view, W(), both), 2);
}

TEST_F(ReferencedFilesTest, TheFirstFailureEndsTheScan) {
    const std::string line1 = "<img src=\"a.png?sha1=" + Sha1("a.png") + "\"/>\r\n";
    const std::string lineMissing = "<img src=\"gone.png?sha1=" + Sha1("a.png") + "\"/>\r\n";
    // The third is wrong but never looked at, so it stays.
    const std::string lineWrong = "<img src=\"c.png?sha1=" + Sha1("a.png") + "\"/>\r\n";
    // The first reference is right, the second names no file and the third has the digest of a.png
    // for c.png; a scan that went on would delete c.png.
    const fs::path xml = Xml(line1 + lineMissing + lineWrong);
    EXPECT_EQ(VerifyXML(view, W(), xml), kReferenceMissing);
    EXPECT_TRUE(fs::exists(W() / "c.png"));
    EXPECT_EQ(folder.LogTexts().back(),
              "Non Trovato File :" + InW("gone.png") + " referenziato in : " + xml.string());
    // One failure empties the result even though a.png was verified before it.
    EXPECT_EQ(FindVerifiedReference(view, W(), xml), "");

    // A lower-case digest does not match: the file is deleted.
    std::string lower = Sha1("a.png");
    // tolower is undefined for negative values, hence the step through unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const fs::path wrong = Xml("<img src=\"a.png?sha1=" + lower + "\"/>\r\n" + lineWrong);
    EXPECT_EQ(VerifyXML(view, W(), wrong), kReferenceMismatch);
    EXPECT_FALSE(fs::exists(W() / "a.png"));
    EXPECT_TRUE(fs::exists(W() / "c.png"));
    EXPECT_EQ(folder.LogTexts().back(),
              "SHA1 errato per il File :" + InW("a.png") + " referenziato in : " + wrong.string());
}

TEST_F(ReferencedFilesTest, ReferencesLeavingTheWorkFolderAreMissingAndNothingIsDeleted) {
    const auto before = ListTree(folder.root());
    // Forty digits are the right length for SHA-1, so the reference is well formed. If one of the
    // files were opened, the digest would not fit and the file would be deleted.
    const std::string wrong(40, 'A');
    // A relative climb, a climb that comes back through the root folder's own name, an absolute
    // path and a web address all have to end as missing, not as mismatch.
    for (const std::string& reference :
         {std::string("../outside/thesis.odt"), "../../" + folder.root().filename().string() + "/outside/thesis.odt",
          folder.outside().string() + "/thesis.odt", std::string("http://example.invalid/a.png")}) {
        SCOPED_TRACE(reference);
        const fs::path xml = Xml("<a href=\"" + reference + "?sha1=" + wrong + "\"/>\r\n");
        const auto tree = ListTree(folder.outside());
        EXPECT_EQ(VerifyXML(view, W(), xml), kReferenceMissing);
        EXPECT_EQ(FindVerifiedReference(view, W(), xml), "");
        EXPECT_EQ(VerifyXMLZipReference(view, W(), xml), kReferenceMissing);
        EXPECT_EQ(ListTree(folder.outside()), tree);
    }
    EXPECT_EQ(testing::ReadFile(folder.outside() / "thesis.odt"), "the user's own file\n");
}

TEST_F(ReferencedFilesTest, ZipReferenceChecksTheArchiveOfTheFirstReference) {
    // The archive's name is the reference with .zip added; style.xsl itself does not exist here
    // and is not needed.
    WriteFile(W() / "style.xsl.zip", "zip bytes\n");
    const std::string zipDigest = ToolDigest("sha256sum", W() / "style.xsl.zip");
    const std::string second = "<b href=\"a.png?sha1=" + Sha1("a.png") + "\"/>\r\n";
    // The second reference has no archive, so the result 0 shows that the first one decides.
    EXPECT_EQ(VerifyXMLZipReference(
                  view, W(), Xml("<?xml-stylesheet href=\"style.xsl?sha256=" + zipDigest + "\"?>\r\n" + second)),
              0);
    EXPECT_EQ(VerifyXMLZipReference(
                  view, W(), Xml("<?xml-stylesheet href=\"style.xsl?sha256=" + Sha256("a.png") + "\"?>\r\n")),
              kReferenceMismatch);
    EXPECT_FALSE(fs::exists(W() / "style.xsl.zip"));
    // a.png exists and its digest is right, but it is a.png.zip that is looked for.
    EXPECT_EQ(VerifyXMLZipReference(view, W(), Xml(second)), kReferenceMissing);  // a.png.zip
}

TEST_F(ReferencedFilesTest, AnUnreadableXmlFileRaises) {
    EXPECT_THROW(VerifyXML(view, W(), W() / "none.xml"), std::system_error);
    EXPECT_THROW(VerifyXMLZipReference(view, W(), W() / "none.xml"), std::system_error);
    EXPECT_THROW(FindVerifiedReference(view, W(), W() / "none.xml"), std::system_error);
}

TEST(FileNameFromURL, TheReferencePartOfATextOrAnAddress) {
    // A SHA-1 digest has 40 hex digits; the SHA-256 case joins 40 and 24 to get 64.
    const std::string d40(40, 'A');
    // The name ends at the question mark of the digest and starts after the tag or quote before
    // it. An address without a digest comes back whole, and a quoted word without one gives an
    // empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<ref>doc.xml?sha1=" + d40, "doc.xml"},
        {"<a href=\"docs/sub/doc.xml?SHA256=" + d40 + d40.substr(0, 24) + "\"/>", "docs/sub/doc.xml"},
        {"https://host.example/xsl/a.xsl?sha1=" + d40, "https://host.example/xsl/a.xsl"},
        {"https://host.example/xsl/a.xsl", "https://host.example/xsl/a.xsl"},
        {"\"quoted\"", ""},
    };
    testing::PayloadWorkFolder folder;
    for (const auto& [text, expected] : cases) EXPECT_EQ(FileNameFromURL(text), expected) << text;
    EXPECT_EQ(folder.LogTexts().front(), "FileNameFromURL");
}

}  // namespace
}  // namespace vexel::payload
