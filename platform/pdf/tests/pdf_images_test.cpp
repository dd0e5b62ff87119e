/*
 * Checks how PdfImages finds the images in a PDF and takes them out, using files made by the
 * fixtures' command-line tools. A test opens a document, walks ImageIds and passes an id to
 * Extract, which returns the type, size, note and decoded picture, plus the original bytes for a
 * JPEG. Errors come at two levels: a document that cannot be used makes Open throw PdfError, while
 * a single image that cannot be taken out comes back as Unsupported with a note. Known marks drawn
 * into the pictures, or distinct widths, show that the right image came back.
 */
#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "scratch_folder.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexel/pdf/PdfImages.h"

namespace vexel::platform {
namespace {

using testing::EditPdf;
using testing::EncryptPdf;
using testing::MakePdf;
using testing::MakePicture;
using testing::OverlayPdf;
using testing::ReadAll;
using testing::ScratchFolder;
using testing::TruncatedCopy;

// The pictures of MakePicture: black in the middle, white at the border.
void ExpectTestPicture(const Bitmap& picture, int width, int height) {
    // A failed ASSERT returns from this helper only, not from the calling test; it keeps the pixel
    // reads below from running on a picture of the wrong size.
    ASSERT_EQ(picture.Width(), width);
    ASSERT_EQ(picture.Height(), height);
    const Rgb middle = picture.PixelAt(width / 2, height / 2);
    // Two pixels in from the bottom right corner, far from the grey square that the tests draw at
    // the top left.
    const Rgb border = picture.PixelAt(width - 2, height - 2);
    EXPECT_LT(middle.g, 40);
    EXPECT_GT(border.g, 215);
}

class PdfImagesTest : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    // A grey square (and a red one when colour) so that the file keeps its depth and colour.
    std::filesystem::path Picture(const std::string& name, int width, int height, const std::string& extra) {
        // The square covers 4 x 4 pixels. The extra options follow it on the command line, so a
        // conversion such as -colorspace Gray applies to the finished drawing, square included.
        return MakePicture(scratch / name, width, height,
                           "-fill '#808080' -draw 'rectangle 0,0 3,3' " + extra);
    }
};

TEST_F(PdfImagesTest, JpegImagesKeepTheirData) {
    const auto jpeg = Picture("stamp.jpg", 600, 100, "-quality 92");
    const PdfImages images = PdfImages::Open(MakePdf(scratch / "jpeg.pdf", {jpeg}));
    // Stops the test here if the list is empty, since the next line takes its first element.
    ASSERT_EQ(images.ImageIds().size(), 1u);
    const PdfImage image = images.Extract(images.ImageIds()[0]);
    EXPECT_EQ(image.type, PdfImageType::Jpeg) << image.note;
    // img2pdf embeds the JPEG file unchanged.
    const auto file = ReadAll(jpeg);
    EXPECT_EQ(image.jpeg, std::vector<uint8_t>(file.begin(), file.end()));
    EXPECT_EQ(image.width, 600);
    EXPECT_EQ(image.height, 100);
    // The decoded picture comes along with the untouched JPEG bytes. JPEG is lossy, which the
    // helper's brightness thresholds allow for.
    ExpectTestPicture(image.picture, 600, 100);
}

TEST_F(PdfImagesTest, SampleImagesOfEveryKindAreDecoded) {
    struct Case {
        const char* name;
        // Put in front of the path, as in PNG48:/folder/rgb16.png, where ImageMagick reads it as
        // the output format in place of the extension.
        const char* coder;  // ImageMagick's output coder, when not the one of the extension
        const char* options;
        PdfImageType type;
        PixelFormat format;
    };
    // The expected formats show the reduction to two layouts: 16-bit colour and palette images
    // come back as Rgb24, bilevel ones as Grey8. The CMYK JPEG keeps its type but has an Rgb24
    // picture. The format given for fax.tif is not compared, because the loop moves on before that
    // check.
    const Case cases[] = {
        {"grey.png", "", "-colorspace Gray -depth 8", PdfImageType::Bitmap, PixelFormat::Grey8},
        {"rgb16.png", "PNG48:", "-fill red -draw 'rectangle 5,5 9,9'", PdfImageType::Bitmap,
         PixelFormat::Rgb24},
        {"bilevel.png", "", "-monochrome", PdfImageType::Bitmap, PixelFormat::Grey8},
        {"rgb.png", "", "-fill red -draw 'rectangle 5,5 9,9' -type TrueColor", PdfImageType::Bitmap,
         PixelFormat::Rgb24},
        {"palette.png", "PNG8:", "-fill red -draw 'rectangle 5,5 9,9' -colors 5", PdfImageType::Bitmap,
         PixelFormat::Rgb24},
        {"cmyk.jpg", "", "-colorspace CMYK", PdfImageType::Jpeg, PixelFormat::Rgb24},
        {"fax.tif", "", "-monochrome -compress Group4", PdfImageType::Unsupported, PixelFormat::Grey8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = scratch / c.name;
        // The coder prefix is for ImageMagick only; img2pdf below gets the plain path.
        MakePicture(std::string(c.coder) + file.string(), 500, 60,
                    std::string("-fill '#808080' -draw 'rectangle 0,0 3,3' ") + c.options);
        const PdfImages images = PdfImages::Open(MakePdf(scratch / (std::string(c.name) + ".pdf"), {file}));
        ASSERT_EQ(images.ImageIds().size(), 1u);
        const PdfImage image = images.Extract(images.ImageIds()[0]);
        EXPECT_EQ(image.type, c.type) << image.note;
        if (c.type == PdfImageType::Unsupported) {
            EXPECT_NE(image.note.find("unsupported"), std::string::npos) << image.note;
            EXPECT_TRUE(image.picture.Empty());
            continue;
        }
        EXPECT_EQ(image.picture.Format(), c.format);
        ExpectTestPicture(image.picture, 500, 60);
        // The red rectangle runs from 5,5 to 9,9, so 7,7 is its centre. The CMYK JPEG is left out
        // because no red is drawn in it.
        if (c.format == PixelFormat::Rgb24 && c.type == PdfImageType::Bitmap) {
            EXPECT_EQ(image.picture.PixelAt(7, 7), (Rgb{255, 0, 0}));
        }
        // The grey #808080 is 128 in decimal. The bilevel picture is left out because -monochrome
        // turns its square into black and white dots.
        if (c.format == PixelFormat::Grey8 && std::string(c.name) != "bilevel.png") {
            EXPECT_NEAR(image.picture.PixelAt(1, 1).g, 128, 2);
        }
    }
}

TEST_F(PdfImagesTest, ImagesAreFoundInPageOrderAndInsideForms) {
    // The widths 410, 420 and 430 serve as names: the order of widths found later tells which
    // picture came where.
    const auto a = Picture("a.png", 410, 30, "-colorspace Gray");
    const auto b = Picture("b.png", 420, 30, "-colorspace Gray");
    const auto c = Picture("c.png", 430, 30, "-colorspace Gray");
    // Neither the order of creation nor that of width, so a list sorted by either would not match.
    const auto pages = MakePdf(scratch / "pages.pdf", {c, a, b});
    const auto pdfA = MakePdf(scratch / "a.pdf", {a});
    const auto pdfB = MakePdf(scratch / "b.pdf", {b});
    const auto pdfC = MakePdf(scratch / "c.pdf", {c});
    // b drawn inside a form over a; that page drawn inside a form over c: b two forms deep.
    const auto once = OverlayPdf(pdfA, pdfB, scratch / "once.pdf");
    const auto twice = OverlayPdf(pdfC, once, scratch / "twice.pdf");

    struct Case {
        std::filesystem::path file;
        std::vector<int> widths;
    };
    // The base page's own image comes before those in the form laid over it, at both depths: c,
    // then a from the outer form, then b from the form within.
    const Case cases[] = {
        {pages, {430, 410, 420}},
        {once, {410, 420}},
        {twice, {430, 410, 420}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.file.filename().string());
        const PdfImages images = PdfImages::Open(cs.file);
        std::vector<int> widths;
        for (int id : images.ImageIds()) {
            const PdfImage image = images.Extract(id);
            EXPECT_EQ(image.type, PdfImageType::Bitmap) << image.note;
            widths.push_back(image.width);
        }
        // Comparing whole lists catches a missing, repeated or misplaced image alike.
        EXPECT_EQ(widths, cs.widths);
    }
}

TEST_F(PdfImagesTest, ExtractionPermissionIsRead) {
    const auto plain = MakePdf(scratch / "plain.pdf", {Picture("p.png", 450, 40, "")});
    struct Case {
        std::filesystem::path file;
        bool allowed;
    };
    // The empty user password lets both encrypted copies open without one, so they differ only in
    // the extraction flag. The plain file has no encryption and so no restriction.
    const Case cases[] = {
        {plain, true},
        {EncryptPdf(plain, scratch / "extract-yes.pdf", "", true), true},
        {EncryptPdf(plain, scratch / "extract-no.pdf", "", false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const PdfImages images = PdfImages::Open(c.file);
        EXPECT_EQ(images.ExtractionAllowed(), c.allowed);
        ASSERT_EQ(images.ImageIds().size(), 1u);
        // Encrypted data is still decrypted and decoded; the caller decides whether to take it.
        ExpectTestPicture(images.Extract(images.ImageIds()[0]).picture, 450, 40);
    }
}

TEST_F(PdfImagesTest, UnreadableDocumentsAreRefusedWithTheirKind) {
    const auto plain = MakePdf(scratch / "plain.pdf", {Picture("p.png", 450, 40, "")});
    // Has a valid header line but no objects behind it, so recognising the header alone is not
    // enough to accept the file.
    std::ofstream(scratch / "text.pdf") << "%PDF-1.4 nothing else\n";
    struct Case {
        std::filesystem::path file;
        PdfErrorKind kind;
    };
    // The same split as for PdfDocument: a password is needed, the content is broken, or the file
    // cannot be read.
    const Case cases[] = {
        {EncryptPdf(plain, scratch / "locked.pdf", "user-secret", true), PdfErrorKind::Locked},
        {TruncatedCopy(plain, scratch / "cut.pdf", 200), PdfErrorKind::Damaged},
        {scratch / "text.pdf", PdfErrorKind::Damaged},
        {scratch / "missing.pdf", PdfErrorKind::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        try {
            (void)PdfImages::Open(c.file);
            ADD_FAILURE() << "opened";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
        }
    }
}

TEST_F(PdfImagesTest, HostileImagesAreSkippedWithANote) {
    const auto plain = MakePdf(scratch / "plain.pdf", {Picture("p.png", 500, 40, "-colorspace Gray")});
    struct Case {
        const char* name;
        // Pairs of text to find and its replacement, applied in order to the JSON form of the PDF.
        // EditPdf changes the first occurrence and throws if there is none, so a case cannot pass
        // with its edit left out.
        std::vector<std::pair<std::string, std::string>> edits;
        const char* note;
    };
    // The grey image really holds 500 x 40 = 20000 samples. A height of 400 asks for 200000, hence
    // the note about short data. A width of 70000 makes only 2.8 million pixels, so the side
    // length itself is refused; 60000 x 60000 would be 3.6 billion.
    const Case cases[] = {
        // The data of 500 x 40 samples declared as 500 x 2: decoding stops at the bound.
        {"swelling", {{"\"/Height\": 40", "\"/Height\": 2"}}, "larger than the image"},
        {"too-wide", {{"\"/Width\": 500", "\"/Width\": 70000"}}, "beyond the picture limits"},
        {"too-many", {{"\"/Width\": 500", "\"/Width\": 60000"}, {"\"/Height\": 40", "\"/Height\": 60000"}},
         "beyond the picture limits"},
        {"no-size", {{"\"/Width\": 500", "\"/Width\": -5"}}, "no valid size"},
        {"short", {{"\"/Height\": 40", "\"/Height\": 400"}}, "shorter"},
        {"odd-space", {{"\"/DeviceGray\"", "\"/Lab\""}}, "unsupported colour space"},
        {"odd-depth", {{"\"/BitsPerComponent\": 8", "\"/BitsPerComponent\": 7"}}, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfImages images = PdfImages::Open(EditPdf(plain, scratch / (std::string(c.name) + ".pdf"), c.edits));
        // The altered image must still be listed: the refusal belongs to Extract, not to Open.
        ASSERT_EQ(images.ImageIds().size(), 1u);
        const PdfImage image = images.Extract(images.ImageIds()[0]);
        EXPECT_EQ(image.type, PdfImageType::Unsupported);
        EXPECT_TRUE(image.picture.Empty());
        EXPECT_NE(image.note.find(c.note), std::string::npos) << image.note;
    }
    const PdfImages images = PdfImages::Open(plain);
    // An id that is not in the list gives an Unsupported result instead of an exception.
    EXPECT_EQ(images.Extract(9999).type, PdfImageType::Unsupported);
}

TEST_F(PdfImagesTest, DamagedImageDataIsSkippedNeverACrash) {
    const auto plain = MakePdf(scratch / "plain.pdf", {Picture("p.png", 500, 40, "-colorspace Gray")});
    const auto jpegPdf = MakePdf(scratch / "jpeg.pdf", {Picture("p.jpg", 500, 40, "")});
    // Two sources, because the grey PNG comes out as decoded samples and the JPEG as its own data,
    // so cuts reach both ways of extraction.
    for (const auto& source : {plain, jpegPdf}) {
        // Every cut of the file: the document is refused, or its images are taken out or skipped.
        const size_t size = ReadAll(source).size();
        // Steps of a sixtieth of the file, at least 1 so that the loop always advances: 6000 bytes
        // give cuts at 0, 100, 200 up to 5900.
        for (size_t keep = 0; keep < size; keep += std::max<size_t>(1, size / 60)) {
            const auto cut = TruncatedCopy(source, scratch / "cut.pdf", keep);
            try {
                const PdfImages images = PdfImages::Open(cut);
                for (int id : images.ImageIds()) {
                    const PdfImage image = images.Extract(id);
                    // A cut may leave no images, whole ones or broken ones, and all of these pass;
                    // the one demand is that a skipped image says why in its note.
                    if (image.type == PdfImageType::Unsupported) {
                        EXPECT_FALSE(image.note.empty());
                    }
                }
            } catch (const PdfError&) {
            }
        }
    }
}

}  // namespace
}  // namespace vexel::platform
