/*
 * Exercises the public Document and Element classes on real parses: walking and serialising a
 * tree, refusing bad input, and resisting documents that try to pull in other files, reach the
 * network or blow up in memory. The hostile cases plant a recognisable text in a scratch file and
 * open a local listening port, then check that the text does not surface and that nobody
 * connected.
 */
#include "vexel/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <fstream>

#include "loopback_listener.h"
#include "scratch_folder.h"

namespace vexel::platform::xml {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the file is complete when this
// returns.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(XmlDocument, WalksEveryElementChildIncludingTheFirst) {
    const Document doc = Document::ParseText(
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"xsl/style.xsl\"?>\n"
        "<!DOCTYPE list [<!ENTITY who \"the sender\">]>\n"
        "<list xmlns:KV=\"urn:kv\"><!-- c --><KV:doc n=\"1\">first &who;</KV:doc>text<doc n=\"2\"/>"
        "<doc n=\"3\"><inner>x</inner>y</doc></list>");
    const Element root = doc.Root();
    EXPECT_EQ(root.Name(), "list");
    const auto children = root.Children();
    // The root also holds a comment and the loose word "text"; neither is an element, which leaves
    // three children.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].Name(), "KV:doc");
    EXPECT_EQ(children[0].Attribute("n"), "1");
    // The internal entity is replaced during parsing, so &who; reads as "the sender" here and is
    // absent from the serialised form below.
    EXPECT_EQ(children[0].Text(), "first the sender");
    EXPECT_EQ(children[1].Attribute("missing"), std::nullopt);
    EXPECT_EQ(children[2].Text(), "xy");
    // The trailing "y" is a text node: it counts in Text() but not in Children().
    EXPECT_EQ(children[2].Children().size(), 1u);
    const std::string text = doc.Serialize();
    EXPECT_NE(text.find("href=\"xsl/style.xsl\""), std::string::npos);
    EXPECT_EQ(text.find("&who;"), std::string::npos);
}

TEST(XmlDocument, UnreadableOrBrokenInputRaises) {
    platform::testing::ScratchFolder folder;
    EXPECT_THROW(Document::ParseFile(folder / "none.xml"), XmlError);
    WriteFile(folder / "broken.xml", "<a><b></a>");
    EXPECT_THROW(Document::ParseFile(folder / "broken.xml"), XmlError);
    // Over the size bound: refused before a byte is read (the file is sparse).
    std::ofstream(folder / "huge.xml").put('<');
    // One byte past the limit, 268435457 in all; a file of exactly kMaxDocumentBytes would still
    // pass the size test.
    fs::resize_file(folder / "huge.xml", kMaxDocumentBytes + 1);
    EXPECT_THROW(Document::ParseFile(folder / "huge.xml"), XmlError);
}

// Ways of making a parser read something it should not, each with the words that must not
// appear in what the document holds.
TEST(XmlDocument, ExternalEntitiesAndDtdsAreNeverLoaded) {
    platform::testing::ScratchFolder folder;
    LoopbackListener server;
    WriteFile(folder / "secret.txt", "SECRET-CONTENT");
    // Here the leak entity is declared inside a parameter entity, so &leak; can mean something
    // only if the parser really loads this DTD.
    WriteFile(folder / "evil.dtd", "<!ENTITY % all \"<!ENTITY leak SYSTEM 'file://" +
                                      (folder / "secret.txt").string() + "'>\">%all;");
    const std::string secretUri = "file://" + (folder / "secret.txt").string();
    const std::vector<std::pair<const char*, std::string>> probes = {
        {"external entity",
         "<!DOCTYPE d [<!ENTITY x SYSTEM \"" + secretUri + "\">]><d>&x;</d>"},
        {"relative external entity",
         "<!DOCTYPE d [<!ENTITY x SYSTEM \"secret.txt\">]><d>&x;</d>"},
        {"parameter entity",
         "<!DOCTYPE d [<!ENTITY % p SYSTEM \"file://" + (folder / "evil.dtd").string() +
             "\"> %p;]><d>&leak;</d>"},
        {"external DTD over http",
         "<!DOCTYPE d SYSTEM \"" + server.Url("evil.dtd") + "\"><d>&leak;</d>"},
        {"entity over http",
         "<!DOCTYPE d [<!ENTITY x SYSTEM \"" + server.Url("x") + "\">]><d>&x;</d>"},
        {"xinclude", "<d xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" +
                         secretUri + "\" parse=\"text\"/></d>"},
    };
    for (const auto& [name, text] : probes) {
        SCOPED_TRACE(name);
        // Going through a file gives the parser a base URI, without which the relative secret.txt
        // probe would not point at the planted file.
        WriteFile(folder / "probe.xml", text);
        try {
            const Document doc = Document::ParseFile(folder / "probe.xml");
            // An unexpanded reference or xi:include element may remain in the output. It names
            // secret.txt but does not contain the planted words.
            EXPECT_EQ(doc.Serialize().find("SECRET-CONTENT"), std::string::npos);
        } catch (const XmlError&) {
            // Refused outright: as good.
        }
    }
    // Checked once after the loop, since waiting connections stay queued on the listener; zero
    // covers the probes together.
    EXPECT_EQ(server.Knocks(), 0);
}

TEST(XmlDocument, NestedEntityExpansionIsStopped) {
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each level repeats the one before ten times: lol1 holds 10 copies of "lol", lol2 holds 100,
    // and lol9 would hold 1,000,000,000, or about 3 GB of text from a very small document.
    for (int i = 2; i <= 9; ++i) {
        const std::string e = "&lol" + std::to_string(i - 1) + ";";
        std::string body;
        for (int k = 0; k < 10; ++k) body += e;
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + body + "\">";
    }
    laughs += "]><lolz>&lol9;</lolz>";
    // libxml2's amplification guard has to end the parse with an error; XML_PARSE_HUGE would relax
    // that guard, so this test also watches the parse options.
    EXPECT_THROW(Document::ParseText(laughs), XmlError);
}

}  // namespace
}  // namespace vexel::platform::xml
