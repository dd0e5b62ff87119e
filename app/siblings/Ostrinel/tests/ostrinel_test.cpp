/*
 * Runs the Ostrinel program as a child process and checks its exit status together with what it
 * leaves in the output folder. The fixture first makes a new FO file with xsltproc for each test,
 * and pdftotext reads the finished PDF back. A renderer that cannot be started is tested by
 * calling RenderFoToPdf directly, because the command line has no argument for the FOP path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fo_renderer.h"
#include "loopback_listener.h"
#include "run_tool.h"
#include "scratch_folder.h"

namespace ostrinel {
namespace {

namespace fs = std::filesystem;
using vexel::platform::testing::ListTree;
using vexel::platform::testing::RunTool;

// The temporary stream is closed at the end of the statement, so the file is complete before a
// tool reads it. An existing file is replaced.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A document and its XSL-FO style sheet; the FO file comes from xsltproc.
constexpr const char* kDocument =
    "<?xml version=\"1.0\"?>\n<certificate><holder>Maria Rossi</holder>"
    "<text>Residence certificate issued</text></certificate>\n";
constexpr const char* kFoStyleSheet = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:template match="/certificate">
    <fo:root>
      <fo:layout-master-set>
        <fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
          <fo:region-body/>
        </fo:simple-page-master>
      </fo:layout-master-set>
      <fo:page-sequence master-reference="A4">
        <fo:flow flow-name="xsl-region-body">
          <fo:block><xsl:value-of select="text"/></fo:block>
          <fo:block><xsl:value-of select="holder"/></fo:block>
        </fo:flow>
      </fo:page-sequence>
    </fo:root>
  </xsl:template>
</xsl:stylesheet>
)";

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class OstrinelTest : public ::testing::Test {
  protected:
    // The XML and the style sheet lie beside the output folder, not in it, so a listing of out()
    // shows just the FO file and what the rendering left.
    void SetUp() override {
        fs::create_directories(out());
        WriteFile(folder / "doc.xml", kDocument);
        WriteFile(folder / "fo.xsl", kFoStyleSheet);
        const auto fo = RunTool({"xsltproc", "-o", (out() / "temp.fo").string(),
                                 (folder / "fo.xsl").string(), (folder / "doc.xml").string()});
        // A fatal failure in SetUp keeps the test body from running without its FO file.
        ASSERT_EQ(fo.exitCode, 0);
    }
    // The work folder's path carries a blank, double quotes and a semicolon.
    fs::path out() const { return folder.path() / "work folder; \"W\""; }
    vexel::platform::testing::ScratchFolder folder;
};

TEST_F(OstrinelTest, RendersAnFoFileToAPdfNamedAfterIt) {
    const auto run = RunTool({OSTRINEL_BINARY, (out() / "temp.fo").string(), out().string()});
    EXPECT_EQ(run.exitCode, kRendered);
    EXPECT_EQ(ListTree(out()).size(), 2u);  // temp.fo and temp.pdf, nothing left over
    // The dash sends the extracted text to standard output, where run.output style checks can
    // search it.
    const auto text = RunTool({"pdftotext", (out() / "temp.pdf").string(), "-"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.output.find("Residence certificate issued"), std::string::npos);
    EXPECT_NE(text.output.find("Maria Rossi"), std::string::npos);
}

TEST_F(OstrinelTest, AFailedRenderingLeavesNoPdf) {
    WriteFile(out() / "temp.pdf", "an earlier document");
    // The root element is never closed, so the XML is not well formed and FOP must fail.
    WriteFile(out() / "temp.fo", "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:broken/>");
    const auto run = RunTool({OSTRINEL_BINARY, (out() / "temp.fo").string(), out().string()});
    EXPECT_EQ(run.exitCode, kRenderingFailed);
    // The entry is the name and the size in bytes: the broken FO text written above is 66
    // characters long. The earlier PDF must be gone, or it would be listed as well.
    EXPECT_EQ(ListTree(out()), (std::vector<std::string>{"temp.fo 66"}));
}

TEST_F(OstrinelTest, WrongArgumentsOrAMissingRenderer) {
    EXPECT_EQ(RunTool({OSTRINEL_BINARY}).exitCode, kUsage);
    EXPECT_EQ(RunTool({OSTRINEL_BINARY, (out() / "temp.fo").string()}).exitCode, kUsage);
    // With two arguments given, main passes them on, and RenderFoToPdf itself refuses the missing
    // file or folder before it starts anything.
    EXPECT_EQ(RunTool({OSTRINEL_BINARY, (out() / "none.fo").string(), out().string()}).exitCode, kUsage);
    EXPECT_EQ(RunTool({OSTRINEL_BINARY, (out() / "temp.fo").string(), (out() / "none").string()}).exitCode,
              kUsage);
    // The path names no program, so the spawn fails and Run gives -1, which becomes this code.
    EXPECT_EQ(RenderFoToPdf(out() / "temp.fo", out(), folder / "no-fop"), kRendererNotStarted);
    EXPECT_FALSE(fs::exists(out() / "temp.pdf"));
}

TEST_F(OstrinelTest, RemoteImagesAreNotFetched) {
    LoopbackListener server;
    // The raw strings need the FO delimiter because the text after the address begins with a
    // bracket and a quote, which would end a plain raw string.
    WriteFile(out() / "remote.fo", R"FO(<?xml version="1.0"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="p"><fo:region-body/></fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="p"><fo:flow flow-name="xsl-region-body">
    <fo:block>Before the picture</fo:block>
    <fo:block><fo:external-graphic src="url()FO" + server.Url("logo.png") + R"FO()"/></fo:block>
  </fo:flow></fo:page-sequence>
</fo:root>
)FO");
    // The exit status is left unchecked: the test is about connections to the listener, whether or
    // not FOP accepts a missing picture.
    RunTool({OSTRINEL_BINARY, (out() / "remote.fo").string(), out().string()});
    EXPECT_EQ(server.Knocks(), 0);
}

}  // namespace
}  // namespace ostrinel
