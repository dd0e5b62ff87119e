/*
 * Tests the XSLT step that turns an XML document and a style sheet into temp.htm. Ordinary sheets
 * are run through both the xsltproc tool and CheckXSLXMLXSL2FO, and the two outputs must be
 * identical. Further tests check where the two differ on purpose, that sheets and documents
 * reaching outside the work folder or onto the network gain nothing, and that a failure removes
 * the old output and logs one line. The Xsltproc and Ours helpers return "<no output>" when no
 * file was written, so a missing file can be compared like any other result.
 */
#include "Transformation.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "loopback_listener.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using platform::testing::RunTool;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

class TransformationTest : public ::testing::Test {
  protected:
    fs::path W() const { return folder.work(); }
    // What xsltproc writes for the same files.
    std::string Xsltproc(const std::string& xsl, const std::string& xml) {
        // The reference output goes to the fixture's root, apart from temp.htm, and is removed
        // first. Otherwise a failing xsltproc run would hand back the previous sheet's result.
        const fs::path out = folder.root() / "xsltproc.out";
        fs::remove(out);
        RunTool({"xsltproc", "-o", out.string(), (W() / xsl).string(), (W() / xml).string()}, W());
        return fs::exists(out) ? ReadFile(out) : "<no output>";
    }
    // Takes the style sheet name first, whereas CheckXSLXMLXSL2FO wants the document before the
    // sheet. An existing temp.htm is not removed here, so one left in place by the call would be
    // returned as its output; the failure test depends on that.
    std::string Ours(const std::string& xsl, const std::string& xml) {
        CheckXSLXMLXSL2FO(W(), W() / xml, W() / xsl, W() / "temp.htm");
        return fs::exists(W() / "temp.htm") ? ReadFile(W() / "temp.htm") : "<no output>";
    }
    testing::PayloadWorkFolder folder;
};

TEST_F(TransformationTest, SameOutputAsXsltproc) {
    // The byte E9 is an accented e in ISO-8859-1, so the encoding declaration must be honoured.
    // The internal entity and the CDATA section check that both are resolved as xsltproc resolves
    // them.
    WriteFile(W() / "doc.xml",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE d [<!ENTITY sender \"Comune di Prova\">]>\n"
              "<d><t>caf\xE9 &amp; &sender;</t><i>b</i><i>a</i><list>x,y,z</list><![CDATA[<raw>]]></d>\n");
    // The next two files are reached by relative name from html.xsl, one through xsl:include and
    // one through document(). They show that reading inside the work folder still works despite
    // the restrictions tested further down.
    WriteFile(W() / "common.xsl", std::string(kXsl) +
                                      "><xsl:template name=\"sign\"><p class=\"s\">signed</p></xsl:template>"
                                      "</xsl:stylesheet>\n");
    WriteFile(W() / "parts.xml", "<parts><part>from a second file</part></parts>\n");
    // The sheets cover html, text and indented xml output, and one with no xsl:output at all. The
    // html sheet sorts the items "b" and "a" into a, b; the last sheet uses EXSLT functions and
    // splits "x,y,z" into three elements.
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"html.xsl", std::string(kXsl) +
                         "><xsl:output method=\"html\" encoding=\"UTF-8\"/><xsl:include href=\"common.xsl\"/>"
                         "<xsl:template match=\"/\"><html><body><h1><xsl:value-of select=\"d/t\"/></h1>"
                         "<xsl:for-each select=\"d/i\"><xsl:sort/><li><xsl:value-of select=\".\"/></li>"
                         "</xsl:for-each><br/><xsl:value-of select=\"d/text()\"/>"
                         "<xsl:value-of select=\"document('parts.xml')/parts/part\"/>"
                         "<xsl:call-template name=\"sign\"/></body></html></xsl:template></xsl:stylesheet>\n"},
        {"plain.xsl", std::string(kXsl) +
                          "><xsl:template match=\"/\"><out><xsl:copy-of select=\"d/t\"/></out></xsl:template>"
                          "</xsl:stylesheet>\n"},
        {"text.xsl", std::string(kXsl) +
                         "><xsl:output method=\"text\"/><xsl:template match=\"/\">"
                         "<xsl:value-of select=\"d/t\"/></xsl:template></xsl:stylesheet>\n"},
        {"exslt.xsl", std::string(kXsl) +
                          " xmlns:str=\"http://exslt.org/strings\" xmlns:math=\"http://exslt.org/math\""
                          " extension-element-prefixes=\"str math\"><xsl:output method=\"xml\" indent=\"yes\"/>"
                          "<xsl:template match=\"/\"><r max=\"{math:max(d/i)}\"><xsl:for-each "
                          "select=\"str:tokenize(d/list, ',')\"><v><xsl:value-of select=\".\"/></v>"
                          "</xsl:for-each></r></xsl:template></xsl:stylesheet>\n"},
    };
    for (const auto& [name, text] : sheets) {
        SCOPED_TRACE(name);
        WriteFile(W() / name, text);
        const std::string expected = Xsltproc(name, "doc.xml");
        // Without this check two failures would compare equal, since both helpers return "<no
        // output>".
        EXPECT_NE(expected, "<no output>");
        EXPECT_EQ(Ours(name, "doc.xml"), expected);
    }
}

TEST_F(TransformationTest, ExternalEntitiesAreNotSubstitutedUnlikeXsltproc) {
    // xsltproc reads the entity's file into the document; our parser refuses to.
    WriteFile(folder.outside() / "secret.txt", "SECRET-CONTENT");
    WriteFile(W() / "xxe.xml", "<!DOCTYPE d [<!ENTITY x SYSTEM \"" + (folder.outside() / "secret.txt").string() +
                                   "\">]><d><t>&x;</t></d>\n");
    WriteFile(W() / "copy.xsl", std::string(kXsl) +
                                    "><xsl:template match=\"/\"><out><xsl:value-of select=\"d/t\"/></out>"
                                    "</xsl:template></xsl:stylesheet>\n");
    // This first check proves the bait works: the file is readable and its text reaches the output
    // when the entity is expanded. Without it, the second check would also pass for a mistyped
    // path.
    EXPECT_NE(Xsltproc("copy.xsl", "xxe.xml").find("SECRET-CONTENT"), std::string::npos);
    EXPECT_EQ(Ours("copy.xsl", "xxe.xml").find("SECRET-CONTENT"), std::string::npos);
}

// Each probe must leave the sibling folder as it was and its secret out of the output.
TEST_F(TransformationTest, HostileStyleSheetsAndDocumentsAreRefused) {
    // Listens for the whole test, so the count read at the end covers both probes that point at
    // its address.
    LoopbackListener server;
    WriteFile(folder.outside() / "secret.xml", "<s>SECRET-CONTENT</s>\n");
    WriteFile(folder.outside() / "evil.xsl", std::string(kXsl) +
                                                 "><xsl:template match=\"/\"><xsl:value-of "
                                                 "select=\"'IMPORTED-FROM-OUTSIDE'\"/></xsl:template></xsl:stylesheet>\n");
    const std::string outside = folder.outside().string();
    // Builds nested entities: a is ten characters, and each of the ten letters from b to k repeats
    // the one before it ten times. So b stands for 100 characters, c for 1,000 and k for 10 to the
    // power of 11, from a document that is itself very small.
    std::string laughs = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    for (char e = 'b'; e <= 'k'; ++e) {
        std::string body;
        for (int k = 0; k < 10; ++k) body += std::string("&") + char(e - 1) + ";";
        laughs += std::string("<!ENTITY ") + e + " \"" + body + "\">";
    }
    laughs += "]><d><t>&k;</t></d>\n";
    WriteFile(W() / "doc.xml", "<d><t>text</t></d>\n");
    WriteFile(W() / "laughs.xml", laughs);
    WriteFile(W() / "copy.xsl", std::string(kXsl) +
                                    "><xsl:template match=\"/\"><out><xsl:value-of select=\"d/t\"/></out>"
                                    "</xsl:template></xsl:stylesheet>\n");
    struct Probe {
        const char* name;
        std::string xsl;
        // Most probes attack through the style sheet and share this plain document; only the
        // nested entities name another.
        std::string xml = "doc.xml";
    };
    const std::vector<Probe> probes = {
        {"document() outside", std::string(kXsl) + "><xsl:template match=\"/\"><out><xsl:value-of select=\"document('" +
                                   outside + "/secret.xml')\"/></out></xsl:template></xsl:stylesheet>"},
        {"document() climbing out", std::string(kXsl) +
                                        "><xsl:template match=\"/\"><out><xsl:value-of select=\"document('../outside/"
                                        "secret.xml')\"/></out></xsl:template></xsl:stylesheet>"},
        {"document() over http", std::string(kXsl) + "><xsl:template match=\"/\"><out><xsl:value-of select=\"document('" +
                                     server.Url("s.xml") + "')\"/></out></xsl:template></xsl:stylesheet>"},
        {"exsl:document writes outside",
         std::string(kXsl) + " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                             "<xsl:template match=\"/\"><exsl:document href=\"" + outside +
             "/pwned.html\"><p>pwned</p></exsl:document><exsl:document href=\"../outside/pwned2.html\">"
             "<p>pwned</p></exsl:document><exsl:document href=\"inside.html\"><p>x</p></exsl:document>"
             "<out/></xsl:template></xsl:stylesheet>"},
        {"xsl:import outside", std::string(kXsl) + "><xsl:import href=\"" + outside + "/evil.xsl\"/></xsl:stylesheet>"},
        {"xsl:include climbing out",
         std::string(kXsl) + "><xsl:include href=\"../outside/evil.xsl\"/></xsl:stylesheet>"},
        {"xsl:import over http",
         std::string(kXsl) + "><xsl:import href=\"" + server.Url("evil.xsl") + "\"/></xsl:stylesheet>"},
        {"nested entities", "copy.xsl", "laughs.xml"},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Both listings are taken afresh for each probe, so a stray file is reported under the
        // probe that made it.
        const auto outsideBefore = ListTree(folder.outside());
        const auto workBefore = ListTree(W());
        std::string xsl = probe.xsl;
        // The xsl field normally holds the text of a sheet, which is written to probe.xsl. The
        // value "copy.xsl" is instead the name of the sheet already in the work folder.
        if (xsl != "copy.xsl") {
            WriteFile(W() / "probe.xsl", xsl);
            xsl = "probe.xsl";
        }
        const std::string output = Ours(xsl, probe.xml);
        EXPECT_EQ(output.find("SECRET-CONTENT"), std::string::npos);
        EXPECT_EQ(output.find("IMPORTED-FROM-OUTSIDE"), std::string::npos);
        // Entity a alone gives ten letters, so a run of twenty means that at least two expansions
        // were written side by side.
        EXPECT_EQ(output.find("aaaaaaaaaaaaaaaaaaaa"), std::string::npos);
        EXPECT_EQ(ListTree(folder.outside()), outsideBefore);
        // The work folder gains at most the output file.
        auto workAfter = ListTree(W());
        // Both files are filtered from the two listings because an earlier probe may have left
        // them, and this one may rewrite or remove them. What remains must match exactly, so even
        // the inside.html that the exsl:document probe asks for must not appear.
        std::erase_if(workAfter, [](const std::string& e) { return e.rfind("temp.htm", 0) == 0; });
        std::erase_if(workAfter, [](const std::string& e) { return e.rfind("probe.xsl", 0) == 0; });
        auto before = workBefore;
        std::erase_if(before, [](const std::string& e) { return e.rfind("temp.htm", 0) == 0; });
        std::erase_if(before, [](const std::string& e) { return e.rfind("probe.xsl", 0) == 0; });
        EXPECT_EQ(workAfter, before);
    }
    // Zero connections shows that the http addresses were never contacted, which is stronger than
    // their content being absent from the output.
    EXPECT_EQ(server.Knocks(), 0);
    EXPECT_FALSE(fs::exists(folder.root() / "pwned.html"));
}

TEST_F(TransformationTest, AFailureLeavesNoOutputAndItsLogLine) {
    WriteFile(W() / "doc.xml", "<d><t>text</t></d>\n");
    WriteFile(W() / "broken.xml", "<d><t>text</d>\n");
    WriteFile(W() / "good.xsl", std::string(kXsl) + "><xsl:template match=\"/\"><out/></xsl:template></xsl:stylesheet>");
    WriteFile(W() / "broken.xsl", std::string(kXsl) + "><xsl:template match=\"/\"><out/></xsl:stylesheet>");
    // This sheet is well-formed and its fault is an undefined variable, so the error is expected
    // when the sheet is applied, not when it is parsed. The sheet that stops itself with
    // terminate="yes" ends the same way.
    WriteFile(W() / "undefined.xsl", std::string(kXsl) +
                                         "><xsl:template match=\"/\"><xsl:value-of select=\"$nowhere\"/>"
                                         "</xsl:template></xsl:stylesheet>");
    WriteFile(W() / "stop.xsl", std::string(kXsl) +
                                    "><xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message>"
                                    "</xsl:template></xsl:stylesheet>");
    const std::string xmlPath = (W() / "doc.xml").string();
    // Each case gives the sheet, the document and the last log line. Parse errors name the file
    // concerned, and a missing file gives the same line as a malformed one; errors while applying
    // name no file.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"broken.xsl", "doc.xml", "Error: Could not parse stylesheet " + (W() / "broken.xsl").string()},
        {"undefined.xsl", "doc.xml", "Error: Could not apply stylesheet"},
        {"none.xsl", "doc.xml", "Error: Could not parse stylesheet " + (W() / "none.xsl").string()},
        {"good.xsl", "broken.xml", "Error: Could not parse file " + (W() / "broken.xml").string()},
        {"good.xsl", "none.xml", "Error: Could not parse file " + (W() / "none.xml").string()},
        {"stop.xsl", "doc.xml", "Error: Could not apply stylesheet"},
    };
    for (const auto& [xsl, xml, line] : cases) {
        SCOPED_TRACE(xsl + " " + xml);
        // An older result is put in place before each case, so "<no output>" shows that the
        // failing call removed it. Otherwise the user could take the previous document for the
        // current one.
        WriteFile(W() / "temp.htm", "the document shown before");
        EXPECT_EQ(Ours(xsl, xml), "<no output>");
        const auto lines = folder.LogTexts();
        // The log grows from case to case, so only its last two lines are compared. The size check
        // must stop the test here, because size() - 2 is unsigned and would wrap around on a
        // shorter log.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "CheckXSLXMLXSL2FO");
        EXPECT_EQ(lines.back(), line);
    }
    // A style sheet without an output method writes XML.
    EXPECT_EQ(Ours("good.xsl", "doc.xml"), "<?xml version=\"1.0\"?>\n<out/>\n");
}

}  // namespace
}  // namespace vexel::payload
