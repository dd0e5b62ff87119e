/*
 * Builds small PDF files with the fixtures' command-line tools and checks what PdfDocument makes
 * of them: page counts, page sizes, rendered pixels and the kind of error for input it refuses.
 * Each test draws a picture, wraps it into a PDF, in some cases encrypts or cuts the result, and
 * then goes through PdfDocument::Open. Refusals are compared by PdfErrorKind, with the message
 * only printed on a mismatch. The tools convert, img2pdf and qpdf must be on the path, or RunTool
 * throws and the test fails.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "pdf_fixtures.h"
#include "scratch_folder.h"
#include "vexel/pdf/PdfDocument.h"

namespace vexel::platform {
namespace {

using testing::EncryptPdf;
using testing::MakePdf;
using testing::MakePicture;
using testing::ScratchFolder;
using testing::TruncatedCopy;

class PdfDocumentTest : public ::testing::Test {
  protected:
    ScratchFolder scratch;
};

TEST_F(PdfDocumentTest, PagesAreCountedMeasuredAndRendered) {
    // Two pages: an A4 page with the picture fitted in, then a page sized by the picture at
    // 100 dpi (img2pdf takes the density stored in the PNG).
    const auto wide = MakePicture(scratch / "wide.png", 400, 200, "-units PixelsPerInch -density 100");
    // Both pages here take their size from the picture; the A4 page goes into a document of its
    // own.
    const auto pdf = MakePdf(scratch / "two.pdf", {wide, wide});
    const auto a4 = MakePdf(scratch / "a4.pdf", {wide}, "A4");

    const PdfDocument document = PdfDocument::Open(pdf);
    EXPECT_EQ(document.PageCount(), 2);
    // Page indexes start at 0, so this is the second page: 400 pixels at 100 dpi are 4 inches,
    // times 72 points gives 288.
    EXPECT_NEAR(document.PageSizePoints(1).width(), 288.0, 0.5);   // 4 inches
    EXPECT_NEAR(document.PageSizePoints(1).height(), 144.0, 0.5);  // 2 inches

    // At 150 dpi the page of 4 x 2 inches becomes 600 x 300 pixels. The rectangle from 100,50 to
    // 300,150 in the picture then covers about 150,75 to 450,225, so 300,150 lies inside it and
    // 20,20 outside.
    const QImage page = document.RenderPage(0, 150);
    EXPECT_EQ(page.width(), 600);
    EXPECT_EQ(page.height(), 300);
    EXPECT_EQ(page.format(), QImage::Format_RGB32);
    EXPECT_LT(qGray(page.pixel(300, 150)), 40);  // inside the black rectangle
    EXPECT_GT(qGray(page.pixel(20, 20)), 215);   // the white margin

    const PdfDocument a4Document = PdfDocument::Open(a4);
    EXPECT_EQ(a4Document.PageCount(), 1);
    EXPECT_NEAR(a4Document.PageSizePoints(0).width(), 595.3, 0.5);
    EXPECT_NEAR(a4Document.PageSizePoints(0).height(), 841.9, 0.5);
}

TEST_F(PdfDocumentTest, BadRequestsAreReported) {
    const auto pdf = MakePdf(scratch / "one.pdf", {MakePicture(scratch / "p.png", 100, 100)});
    const PdfDocument document = PdfDocument::Open(pdf);
    struct Case {
        int page;
        double dpi;
        PdfErrorKind kind;
    };
    // The document has one page, so index 1 is the first one past the end. A zero or negative
    // resolution is expected under the same kind as an excessive one.
    const Case cases[] = {
        {-1, 72, PdfErrorKind::NoSuchPage},
        {1, 72, PdfErrorKind::NoSuchPage},
        {0, 0, PdfErrorKind::TooLarge},
        {0, -300, PdfErrorKind::TooLarge},
        {0, 1e7, PdfErrorKind::TooLarge},  // far beyond the picture limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " at " + std::to_string(c.dpi));
        try {
            (void)document.RenderPage(c.page, c.dpi);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
        }
    }
}

TEST_F(PdfDocumentTest, HostileFilesAreRefusedWithTheirKind) {
    const auto good = MakePdf(scratch / "good.pdf", {MakePicture(scratch / "p.png", 300, 300)});
    const auto locked = EncryptPdf(good, scratch / "locked.pdf", "user-secret", true);
    const auto truncated = TruncatedCopy(good, scratch / "truncated.pdf", 200);
    {
        // Both streams are temporaries, closed at the end of their statement, so the files are
        // complete on disk before Open reads them.
        std::ofstream(scratch / "text.pdf") << "this is a letter, not a PDF\n";
        std::ofstream(scratch / "empty.pdf");
    }
    struct Case {
        std::filesystem::path file;
        int64_t limit;
        PdfErrorKind kind;
    };
    // A missing file, a folder and a file over the limit count as Unreadable, while content that
    // is read but is no usable PDF counts as Damaged.
    const Case cases[] = {
        {locked, kMaxPdfFileBytes, PdfErrorKind::Locked},
        {truncated, kMaxPdfFileBytes, PdfErrorKind::Damaged},
        {scratch / "text.pdf", kMaxPdfFileBytes, PdfErrorKind::Damaged},
        {scratch / "empty.pdf", kMaxPdfFileBytes, PdfErrorKind::Damaged},
        {scratch / "missing.pdf", kMaxPdfFileBytes, PdfErrorKind::Unreadable},
        {scratch.path(), kMaxPdfFileBytes, PdfErrorKind::Unreadable},
        {good, 100, PdfErrorKind::Unreadable},  // above the size limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        try {
            (void)PdfDocument::Open(c.file, c.limit);
            ADD_FAILURE() << "opened";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
        }
    }
}

TEST_F(PdfDocumentTest, PasswordFreeEncryptionOpensAndRenders) {
    const auto good = MakePdf(scratch / "good.pdf", {MakePicture(scratch / "p.png", 200, 200)});
    // The empty user password lets the encrypted file open without asking, and forbidding
    // extraction must not stop rendering.
    const auto noExtract = EncryptPdf(good, scratch / "no-extract.pdf", "", false);
    const PdfDocument document = PdfDocument::Open(noExtract);
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_FALSE(document.RenderPage(0, 72).isNull());
}

TEST_F(PdfDocumentTest, EveryCutOfAPdfIsOpenedOrRefusedButNeverCrashes) {
    const auto good = MakePdf(scratch / "good.pdf", {MakePicture(scratch / "p.png", 120, 80)});
    const size_t size = testing::ReadAll(good).size();
    // The step is a fortieth of the file, but at least 1 so that the loop advances even for a tiny
    // size; 4000 bytes give cuts at 0, 100, 200 and so on. The whole file is never reached.
    for (size_t keep = 0; keep < size; keep += std::max<size_t>(1, size / 40)) {
        const auto cut = TruncatedCopy(good, scratch / "cut.pdf", keep);
        try {
            // Either outcome passes, but only PdfError is caught: another exception type fails the
            // test. The document is destroyed before the next round overwrites cut.pdf.
            const PdfDocument document = PdfDocument::Open(cut);
            for (int i = 0; i < document.PageCount(); ++i) (void)document.RenderPage(i, 36);
        } catch (const PdfError&) {
        }
    }
}

}  // namespace
}  // namespace vexel::platform
