/*
 * Tests the functions that read style sheet references out of an XML document and classify the
 * style sheet found. Each test writes small files into the fixture's work folder, calls the
 * function under test and checks its output arguments, return value or exception. The XML
 * functions take a path, so the text goes through temp.xml first. Output variables are often given
 * a start value or reused between calls, which shows whether a function clears, keeps or replaces
 * what the caller passed in.
 */
#include "StyleSheetReferences.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "vexel/xml/XmlDocument.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

class StyleSheetReferencesTest : public ::testing::Test {
  protected:
    // Every call overwrites the same temp.xml, so a path returned earlier reads the newest text.
    // Use each document before creating the next one.
    fs::path Xml(const std::string& text) {
        WriteFile(W() / "temp.xml", text);
        return W() / "temp.xml";
    }
    fs::path W() const { return folder.work(); }
    testing::PayloadWorkFolder folder;
};

constexpr const char* kSigned =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"xsl/certificate.xsl\"?>\n"
    "<doc xmlns:KV=\"urn:kv\"><KV:orig>https://www.example.invalid/xsl/</KV:orig>"
    "<KV:hashtype> SHA256 </KV:hashtype><KV:hashvalue> 00aaBB </KV:hashvalue><body>text</body></doc>\n";

TEST_F(StyleSheetReferencesTest, HrefAndDownloadBase) {
    std::string orig = "kept", href = "old";
    ParserXMLforXslFileName(Xml(kSigned), orig, href);
    EXPECT_EQ(orig, "https://www.example.invalid/xsl/");
    EXPECT_EQ(href, "xsl/certificate.xsl");
    // The whole log is compared, so one call must write exactly these two texts: the function
    // name, then the base address and href joined by " : ".
    EXPECT_EQ(folder.LogTexts(), (std::vector<std::string>{
                                     "ParserXMLforXslFileName",
                                     "URLDownloadXSLTag = https://www.example.invalid/xsl/ : xsl/certificate.xsl"}));

    // An empty KV:orig empties Orig; none leaves it; the prefix need not be declared.
    struct Case {
        std::string xml;
        std::string orig, href;
    };
    const std::vector<Case> cases = {
        {"<?xml-stylesheet href=\"a.xsl\"?><doc xmlns:KV=\"urn:kv\"><KV:orig></KV:orig></doc>", "", "a.xsl"},
        {"<?xml-stylesheet href=\"a.xsl\"?><doc><KV:orig>http://h/</KV:orig></doc>", "http://h/", "a.xsl"},
        {"<?xml-stylesheet href=\"a.xsl\"?><doc/>", "kept", "a.xsl"},
        {"<doc/>", "kept", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // Only orig is reset for each case; href carries over. The last case, without a style
        // sheet instruction, therefore starts with "a.xsl" and shows that href is emptied while
        // orig is kept.
        orig = "kept";
        ParserXMLforXslFileName(Xml(c.xml), orig, href);
        EXPECT_EQ(orig, c.orig);
        EXPECT_EQ(href, c.href);
    }
}

TEST_F(StyleSheetReferencesTest, DigestOfTheZippedStyleSheet) {
    std::string type, value;
    bool present = false;
    ParseXMLFileKVHash(Xml(kSigned), type, value, present);
    // The type is trimmed and lowercased, " SHA256 " becoming "sha256", while the value is only
    // trimmed: " 00aaBB " keeps its capitals.
    EXPECT_EQ(type, "sha256");
    EXPECT_EQ(value, "00aaBB");
    EXPECT_TRUE(present);
    // The variables still hold the first document's results, so this call also shows that an empty
    // KV:hashvalue clears value and turns present back to false.
    ParseXMLFileKVHash(Xml("<doc xmlns:KV=\"urn:kv\"><KV:hashtype>sha1</KV:hashtype><KV:hashvalue/></doc>"),
                       type, value, present);
    EXPECT_EQ(type, "sha1");
    EXPECT_EQ(value, "");
    EXPECT_FALSE(present);
}

TEST_F(StyleSheetReferencesTest, StyleSheetNameWithAndWithoutItsFolder) {
    // Each case gives the href, the name with its folder and the last segment alone. The query and
    // the .xsl ending are dropped from both, so "style.xsl?sha1=00" yields "style", and a bare
    // ".xsl" yields an empty name.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"xsl/certificate.xsl", "xsl/certificate", "certificate"},
        {"https://h.example/a/b/style.xsl?sha1=00", "https://h.example/a/b/style", "style"},
        {"plain.xsl", "plain", "plain"},
        {".xsl", "", ""},
    };
    // No href at all: no name, rather than a piece of the XML declaration.
    std::string none = "x";
    ParserSXMLforSXSLFileName(Xml("<?xml version=\"1.0\"?><doc/>"), none);
    EXPECT_EQ(none, "");
    for (const auto& [href, name, last] : cases) {
        SCOPED_TRACE(href);
        const fs::path xml = Xml("<?xml-stylesheet href=\"" + href + "\"?><doc/>");
        std::string withFolder, lastSegment;
        ParserSXMLforSXSLFileName(xml, withFolder);
        ParserSXMLforSXSLTFileName(xml, lastSegment);
        EXPECT_EQ(withFolder, name);
        EXPECT_EQ(lastSegment, last);
    }
}

TEST_F(StyleSheetReferencesTest, MissingOrBrokenXmlRaisesTheReadersError) {
    std::string a, b;
    bool present;
    // Three kinds of bad input give the same exception type: a missing file, an element that is
    // never closed and a tag cut off in the middle.
    EXPECT_THROW(ParserXMLforXslFileName(W() / "none.xml", a, b), platform::xml::XmlError);
    EXPECT_THROW(ParseXMLFileKVHash(Xml("<doc>"), a, b, present), platform::xml::XmlError);
    EXPECT_THROW(ParserSXMLforSXSLTFileName(Xml("<doc"), a), platform::xml::XmlError);
}

TEST_F(StyleSheetReferencesTest, FoStyleSheetsAreTheOnesWithABareFoRootLine) {
    std::vector<std::string> filesToDelete;
    WriteFile(W() / "fo.xsl", "<xsl:stylesheet>\n  <xsl:template match=\"/\">\n    <fo:root>\n");
    // Here fo:root carries a namespace attribute on its line, so the sheet does not count as FO
    // although the element is the same.
    WriteFile(W() / "attributes.xsl",
              "<xsl:template>\n<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">\n");
    WriteFile(W() / "html.xsl", "<xsl:stylesheet>\n<html>\n");
    EXPECT_EQ(CheckIfCSSOrFO(W(), "fo.xsl", filesToDelete), kStyleSheetIsFO);
    EXPECT_EQ(CheckIfCSSOrFO(W(), "attributes.xsl", filesToDelete), kStyleSheetIsNotFO);
    EXPECT_EQ(CheckIfCSSOrFO(W(), "html.xsl", filesToDelete), kStyleSheetIsNotFO);
    EXPECT_THROW(CheckIfCSSOrFO(W(), "none.xsl", filesToDelete), std::system_error);
    EXPECT_THROW(CheckIfCSSOrFO(W(), "../outside/thesis.odt", filesToDelete), std::system_error);

    // The zipped style sheet is unpacked first (made with zip, the real tool).
    fs::create_directory(W() / "staging");
    WriteFile(W() / "staging" / "zipped.xsl", "<fo:root>\n");
    // With -j zip stores the bare file name without its folder. The work folder itself holds only
    // zipped.xsl.zip at this point, so the check has to unpack zipped.xsl before it can read it.
    ASSERT_EQ(platform::testing::RunTool({"zip", "-qj", (W() / "zipped.xsl.zip").string(),
                                          (W() / "staging" / "zipped.xsl").string()})
                  .exitCode,
              0);
    EXPECT_EQ(CheckIfCSSOrFO(W(), "zipped.xsl", filesToDelete), kStyleSheetIsFO);
    // The list was shared by all the calls above, so it also proves that plain style sheets and
    // failed calls add nothing; only the unpacked copy is registered.
    EXPECT_EQ(filesToDelete, (std::vector<std::string>{(W() / "zipped.xsl").string()}));
}

}  // namespace
}  // namespace vexel::payload
