/*
 * Follows a document from XML through its style sheet to HTML or to FO and PDF, and checks what
 * the view shows at the end of each road. The fixture writes temp.xml, and a test chooses the road
 * by the style sheet it stores as certificate.xsl. The PDF road has two steps: TransformXMLToFO
 * leaves temp.fo in the work folder, and RenderFOToPDF hands it to a renderer in the program
 * folder. Files from an earlier document are planted on purpose, to show that old output is not
 * displayed.
 */
#include "Rendering.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PageRoutines.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::RunTool;
using testing::ReadFile;
using testing::WriteFile;

// The reference names a subfolder that the tests do not create; the style sheets below match its
// certificate element.
constexpr const char* kDocument =
    "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"xsl/certificate.xsl\"?>\n"
    "<certificate><holder>Maria Rossi</holder><text>Residence certificate issued</text></certificate>\n";

constexpr const char* kHtmlStyleSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/><xsl:template match=\"/certificate\"><html><body><h1>"
    "<xsl:value-of select=\"text\"/></h1></body></html></xsl:template></xsl:stylesheet>\n";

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

class RenderingTest : public ::testing::Test {
  protected:
    // Stores the document without a style sheet, so a test that needs a transformation has to
    // write certificate.xsl first.
    void SetUp() override { WriteFile(W() / "temp.xml", kDocument); }
    fs::path W() const { return folder.work(); }
    std::vector<std::string> MessageLog() const {
        std::vector<std::string> texts;
        // Adds the tick to the text, so one comparison covers the lines, their order and their
        // state.
        for (const auto& line : view.messageLog) texts.push_back(line.text + (line.ticked ? " [x]" : " [ ]"));
        return texts;
    }
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
};

TEST_F(RenderingTest, InternalViewerShowsTheTransformedDocument) {
    // The href names xsl/certificate.xsl: only its last segment counts.
    WriteFile(W() / "certificate.xsl", kHtmlStyleSheet);
    // Page 0 is shown beforehand to prove that this road adds its pages and does not hide others.
    shell::ShowOnlyPages(view, {0});
    RenderXMLToHTMLViewer(view, W(), "temp.xml");
    EXPECT_NE(ReadFile(W() / "temp.htm").find("<h1>Residence certificate issued</h1>"), std::string::npos);
    EXPECT_EQ(view.htmlViewerFile, W() / "temp.htm");
    EXPECT_EQ(view.ShownPages(), (std::vector<int>{0, shell::kPageLog, shell::kPageHtmlViewer}));
    EXPECT_EQ(view.activePage, shell::kPageHtmlViewer);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(RenderingTest, AnUnreadableDocumentShowsTheErrorAndNothingElse) {
    // The element is never closed, so the parser rejects the document; the old temp.htm must not
    // reach the viewer in its place.
    WriteFile(W() / "temp.xml", "<certificate>");
    WriteFile(W() / "temp.htm", "an earlier document");
    RenderXMLToHTMLViewer(view, W(), "temp.xml");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "libxslt.dll Error 0: Unable to manage this document!");
    EXPECT_TRUE(view.htmlViewerFile.empty());
    // A missing document is answered with false, not with an exception.
    EXPECT_FALSE(TransformXMLToFO(view, W(), W() / "none.xml"));
}

TEST_F(RenderingTest, FoRoadRendersThroughTheSiblingInTheProgramFolder) {
    WriteFile(W() / "certificate.xsl", kFoStyleSheet);
    ASSERT_TRUE(TransformXMLToFO(view, W(), W() / "temp.xml"));
    ASSERT_TRUE(fs::exists(W() / "temp.fo"));
    // The old text must be gone: the extraction below has to find the sentence of the new document
    // under the same name.
    WriteFile(W() / "temp.pdf", "an earlier document");
    EXPECT_TRUE(RenderFOToPDF(view, W(), {.foFile = W() / "temp.fo", .programFolder = VEXEL_PROGRAM_DIR}));
    EXPECT_EQ(MessageLog(), (std::vector<std::string>{"Creating file PDF... [x]", "Viewing document... [x]"}));
    EXPECT_EQ(view.pdfFile, W() / "temp.pdf");
    EXPECT_EQ(view.ShownPages(), (std::vector<int>{shell::kPagePdf, shell::kPageLog, shell::kPageDocumentViewer}));
    // The number of turns is not fixed, so there is just a lower bound.
    EXPECT_GE(view.processMessagesCount, 1);
    const auto text = RunTool({"pdftotext", (W() / "temp.pdf").string(), "-"});
    EXPECT_NE(text.output.find("Residence certificate issued"), std::string::npos);
}

TEST_F(RenderingTest, WithoutTheRendererNothingIsShownAndNothingReported) {
    WriteFile(W() / "temp.fo", "<fo:root/>");
    WriteFile(W() / "temp.pdf", "an earlier document");
    // The folder exists but is empty. This counts as a silent end with the result true, unlike a
    // renderer that is present and cannot be started.
    const fs::path noRenderer = folder.root() / "program";
    fs::create_directories(noRenderer);
    for (const PdfPages pages : {PdfPages::WithSource, PdfPages::Only, PdfPages::KeepOthers}) {
        // A new view for each pass, because log size and pages are compared exactly.
        shell::testing::RecordingMainView fresh;
        shell::ShowOnlyPages(fresh, {0});
        EXPECT_TRUE(RenderFOToPDF(fresh, W(), {.foFile = W() / "temp.fo", .pages = pages, .programFolder = noRenderer}));
        EXPECT_EQ(fresh.messageLog.size(), 2u);
        EXPECT_TRUE(fresh.pdfFile.empty());
        EXPECT_TRUE(fresh.boxes.empty());
        // The old PDF is written once, before the loop, so the first pass proves its removal and
        // the later ones that none appears.
        EXPECT_FALSE(fs::exists(W() / "temp.pdf"));
        // Only the operation that does not wait for the PDF changes the pages.
        const std::vector<int> expected =
            pages == PdfPages::KeepOthers ? std::vector<int>{0, 1, 4, 5} : std::vector<int>{0};
        EXPECT_EQ(fresh.ShownPages(), expected);
    }
}

TEST_F(RenderingTest, ARendererThatCannotStartEndsTheHandlerWithItsError) {
    const fs::path program = folder.root() / "program";
    fs::create_directories(program);
    // The file is there, but mode 0644 has no execute bit, so the start itself fails, even for
    // root.
    WriteFile(program / "Ostrinel", "not a program");
    ::chmod((program / "Ostrinel").c_str(), 0644);
    WriteFile(W() / "temp.fo", "<fo:root/>");
    // The entry number 32 comes back in the error text, and the result is false so that the caller
    // can stop.
    EXPECT_FALSE(RenderFOToPDF(view, W(), {.foFile = W() / "temp.fo", .startErrorEntry = 32, .programFolder = program}));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error 32: Error generating the PDF file!");
    // One line instead of two: the second, about viewing, is not reached after a failed start.
    EXPECT_EQ(view.messageLog.size(), 1u);
}

TEST(RenderedPdfPath, NamedAfterTheFoFileInTheWorkFolder) {
    EXPECT_EQ(RenderedPdfPath("/w", "/w/temp.fo"), fs::path("/w/temp.pdf"));
    // Just the last extension is replaced, so letter.v2.fo keeps its v2, and the folder of the FO
    // file is dropped.
    EXPECT_EQ(RenderedPdfPath("/w", "/home/u/letter.v2.fo"), fs::path("/w/letter.v2.pdf"));
}

}  // namespace
}  // namespace vexel::payload
