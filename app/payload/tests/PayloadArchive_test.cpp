/*
 * Hands zip archives to the payload handlers and compares the log, the work folder and the view
 * with what the packed start.qusc asks for. Tests stage files, pack them with Zip, wrap them with
 * Sign where needed and pass the bytes on through Hand; the last test gives a file on disk to
 * ParserFile2DQUBSZip instead. The fixture's context carries the folders, the trust pins and the
 * list of files to delete, and its view collects the log. Hostile and altered archives are checked
 * by what must not appear on disk.
 */
#include "PayloadArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EnvelopePki.h"
#include "GlobalDefinitions.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "run_tool.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using platform::testing::RunTool;
using testing::PkiFile;
using testing::ReadFile;
using testing::WriteFile;

// Archives made with zip from files of a staging folder, handed over as a decoded stamp's
// payload would be, plain or inside a PKCS#7 envelope signed with the test PKI.
class PayloadArchiveTest : public ::testing::Test {
  protected:
    // The folders must exist before the copy at the end, since copy_file does not create the
    // parent of its target.
    PayloadArchiveTest() : context(view) {
        fs::create_directories(staging());
        fs::create_directories(folders.root() / "cert");
        fs::create_directories(folders.root() / "p7m");
        context.XSLDirPath = folders.work();
        context.CertDirPath = folders.root() / "cert";
        context.P7mFileDirectory = (folders.root() / "p7m").string() + "/";
        // Reports no connection, so the outcome of a download command does not depend on the
        // machine running the tests.
        context.IsInternetAvailable = [] { return false; };
        // Sign uses a signer from the test PKI, so the pins have to belong to that PKI too.
        context.Trust.pins = testing::TestPkiPins();
        fs::copy_file(PkiFile("fqa.p7m"), context.CertDirPath / "CA_FQA_IT.pem.p7m");
    }

    fs::path staging() const { return folders.root() / "staging"; }

    // The archive of the staged files (names as given, folders kept).
    fs::path Zip(const std::vector<std::string>& names) {
        const fs::path archive = folders.root() / "made.qubs";
        // The zip tool adds to an archive it finds, so entries from an earlier call would
        // otherwise stay in the new one.
        fs::remove(archive);
        std::vector<std::string> argv = {"zip", "-q", archive.string()};
        argv.insert(argv.end(), names.begin(), names.end());
        // The tool runs inside the staging folder, which keeps the entry names relative. EXPECT is
        // used because ASSERT cannot return from a function with a result.
        EXPECT_EQ(RunTool(argv, staging()).exitCode, 0);
        return archive;
    }

    // Wraps the content in a DER envelope. The nodetach option puts the archive itself inside,
    // binary stops line end conversion from changing its bytes, and certfile adds the intermediate
    // certificate next to the signer's.
    fs::path Sign(const fs::path& content) {
        const fs::path envelope = folders.root() / "made.qubs.p7m";
        EXPECT_EQ(RunTool({"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                           "-in", content.string(), "-out", envelope.string(), "-signer",
                           PkiFile("signer.pem").string(), "-inkey", PkiFile("signer.key").string(),
                           "-certfile", PkiFile("inter-ca.pem").string(), "-md", "sha256"})
                      .exitCode,
                  0);
        return envelope;
    }

    // Loads the whole file into a stream and calls the handler directly, without the choice by
    // application code; isSigned tells it whether to expect an envelope or a bare archive.
    void Hand(const fs::path& file, bool isSigned) {
        decoding::MemoryStream stream;
        const std::string bytes = ReadFile(file);
        stream.Bytes.assign(bytes.begin(), bytes.end());
        CodApp_198_209_210_Parser2DQUBSZipPKCS7(context, stream, isSigned);
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : view.messageLog) texts.push_back(line.text);
        return texts;
    }

    // Looks for a whole line, not a part of one, so the text must match exactly.
    bool Logged(const std::string& text) const {
        const auto texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    testing::PayloadWorkFolder folders;
    shell::testing::RecordingMainView view;
    // The constructor passes view to it, so view has to be declared first.
    PayloadContext context;
};

TEST_F(PayloadArchiveTest, AnArchiveIsUnpackedRegisteredAndItsScriptRun) {
    // Each of the six script lines should add one line to the log after the Executing line, seven
    // in all, in script order.
    WriteFile(staging() / "start.qusc",
              "; sample package\r\nfileexist notes.txt\r\nmkdir kept\r\ncopy notes.txt kept/\r\n"
              "xslcopy extra.xsl\r\nshow notes.pdf\r\n");
    WriteFile(staging() / "notes.txt", "notes\n");
    WriteFile(staging() / "notes.pdf", "%PDF-1.4\n");
    WriteFile(folders.root() / "extra.xsl", "<extra/>\n");
    const fs::path archive = Zip({"start.qusc", "notes.txt", "notes.pdf"});
    // Adds a fourth entry to the finished archive from outside the staging folder; the j option
    // drops the path, so the entry is called just extra.xsl.
    ASSERT_EQ(RunTool({"zip", "-q", "-j", archive.string(), (folders.root() / "extra.xsl").string()})
                  .exitCode, 0);
    Hand(archive, false);

    // The whole log is compared, so an additional or reordered line fails too. The PDF is expected
    // to end in a failed show, which matches the hidden viewer tab checked below.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                              "Executing: start.qusc", "COMMENT - OK", "FILE:notes.txt - OK",
                              "MKDIR - OK", "OK COPY from: notes.txt to: kept/notes.txt - OK",
                              "Dezip extra.xsl OK!", "SHOW - not OK!"}));
    EXPECT_EQ(ReadFile(folders.work() / "kept/notes.txt"), "notes\n");
    EXPECT_EQ(ReadFile(folders.work() / "extra.xsl"), "<extra/>\n");
    // Unpacked files have to be registered with their full path in the work folder, or they would
    // not be found in this list.
    for (const char* name : {"start.qusc", "notes.txt", "notes.pdf", "extra.xsl"})
        EXPECT_NE(std::find(context.FilesToDelete.begin(), context.FilesToDelete.end(),
                            (folders.work() / name).string()),
                  context.FilesToDelete.end())
            << name;
    EXPECT_FALSE(view.tabVisible[shell::kPageDocumentViewer]);
}

TEST_F(PayloadArchiveTest, ShowAndRenderUseTheDocumentRoads) {
    // Rendering to PDF needs the real program folder, because the renderer is started from there.
    context.ProgramFolder = VEXEL_PROGRAM_DIR;
    // The order matters: the last command asks for temp.fo, which is not packed, and comes after
    // the download that is bound to fail.
    WriteFile(staging() / "start.qusc", "show page.xml\r\nrender letter.xml\r\n"
              "downloadfile https://example.test/a.xsl;md5=00;\r\nshow temp.fo\r\n");
    WriteFile(staging() / "page.xml",
              "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"page.xsl\"?>\n"
              "<page><title>Hello</title></page>\n");
    WriteFile(staging() / "page.xsl",
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"page/title\"/></body></html>"
              "</xsl:template></xsl:stylesheet>\n");
    WriteFile(staging() / "letter.xml",
              "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"letter.xsl\"?>\n"
              "<letter><line>Quarterly statement enclosed</line></letter>\n");
    WriteFile(staging() / "letter.xsl",
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
              "xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><xsl:template match=\"/\">"
              "<fo:root><fo:layout-master-set><fo:simple-page-master master-name=\"A4\" "
              "page-height=\"29.7cm\" page-width=\"21cm\"><fo:region-body/></fo:simple-page-master>"
              "</fo:layout-master-set><fo:page-sequence master-reference=\"A4\"><fo:flow "
              "flow-name=\"xsl-region-body\"><fo:block><xsl:value-of select=\"letter/line\"/>"
              "</fo:block></fo:flow></fo:page-sequence></fo:root></xsl:template></xsl:stylesheet>\n");
    Hand(Zip({"start.qusc", "page.xml", "page.xsl", "letter.xml", "letter.xsl"}), false);

    EXPECT_EQ(LogTexts()[0], "Executing: start.qusc");
    EXPECT_TRUE(Logged("XSL non verificabile per mancanza di Message Digest!"));
    EXPECT_EQ(view.browserTarget, (folders.work() / "page.xml").string());
    // Neither style sheet reference carries a digest, and both commands must still count as OK.
    const auto texts = LogTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "SHOW - OK"), 2)
        << "show of the XML and render of the letter";
    EXPECT_EQ(texts.back(), "SHOW - not OK!") << "a failed download stops the FO rendering";
    ASSERT_EQ(view.pdfFile, folders.work() / "temp.pdf");
    // The dash sends the extracted text to standard output, so the letter's sentence is traced
    // from the XML through the style sheet into the PDF.
    const auto text = RunTool({"pdftotext", view.pdfFile.string(), "-"});
    EXPECT_NE(text.output.find("Quarterly statement enclosed"), std::string::npos);
}

TEST_F(PayloadArchiveTest, ArchivesWithoutAScriptOrWithHostileEntriesRunNothingOutside) {
    // Taken before the first archive is handed over, as the state each later listing has to equal.
    const auto outside = ListTree(folders.outside());
    WriteFile(staging() / "notes.txt", "notes\n");
    Hand(Zip({"notes.txt"}), false);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, view.Text(shell::MessageTable::Errors, 10));
    EXPECT_FALSE(Logged("Executing: start.qusc"));

    // Entries that climb out of the work folder are neither unpacked nor registered.
    const fs::path made = folders.root() / "made-zips";
    // The script writes its archives into the first folder and gets the second as the place the
    // entries try to reach.
    ASSERT_EQ(RunTool({"python3", VEXEL_HOSTILE_ZIPS_SCRIPT, made.string(), folders.outside().string()})
                  .exitCode, 0);
    for (const char* name : {"traversal.zip", "absolute.zip", "backslash.zip", "symlink.zip"}) {
        // Leaves only the registrations of the coming archive to be checked; an empty list passes
        // as well.
        context.FilesToDelete.clear();
        Hand(made / name, false);
        EXPECT_EQ(ListTree(folders.outside()), outside) << name;
        for (const auto& registered : context.FilesToDelete)
            EXPECT_EQ(registered.rfind(folders.work().string(), 0), 0u) << registered;
    }
}

// Runs the genuine envelope first, so that the refusal afterwards can be put down to the changed
// byte and not to the setup.
TEST_F(PayloadArchiveTest, ASignedArchiveRunsOnlyWhenItsEnvelopeVerifies) {
    WriteFile(staging() / "start.qusc", "mkdir signed-ran\r\n");
    const fs::path envelope = Sign(Zip({"start.qusc"}));
    Hand(envelope, true);
    EXPECT_TRUE(fs::is_directory(folders.work() / "signed-ran"));
    // Folder and log of the first run are cleared, or they could be mistaken for results of the
    // second.
    fs::remove(folders.work() / "signed-ran");
    view.messageLog.clear();

    // The same envelope with its script changed in place: the signature no longer holds.
    std::string bytes = ReadFile(envelope);
    const size_t at = bytes.find("signed-ran");
    ASSERT_NE(at, std::string::npos) << "the zip stores the short script as it is";
    // One letter replaces another, so all lengths in the envelope and the zip stay right; the
    // structure can still be read and the content no longer fits the signed digest.
    bytes[at] = 'S';
    WriteFile(envelope, bytes);
    Hand(envelope, true);
    EXPECT_FALSE(fs::exists(folders.work() / "Signed-ran"));
    // The test removes neither file itself, so these checks also demand that nothing of the first,
    // accepted run is left.
    EXPECT_FALSE(fs::exists(folders.work() / "start.qusc"));
    EXPECT_FALSE(fs::exists(folders.work() / "temp.qubs"));
    EXPECT_FALSE(Logged("Executing: start.qusc"));
}

TEST_F(PayloadArchiveTest, AnArchiveFromDiskRunsItsScriptWithItselfAsTheArchive) {
    WriteFile(staging() / "start.qusc", "xslcopy style.xsl\r\nfileexist other.txt\r\n");
    WriteFile(staging() / "style.xsl", "<style/>\n");
    WriteFile(staging() / "other.txt", "other\n");
    const fs::path archive = Zip({"start.qusc", "style.xsl", "other.txt"});
    // Lies outside the work folder, like a file picked by the user.
    const fs::path picked = folders.outside() / "package.qubs";
    fs::copy_file(archive, picked);
    ParserFile2DQUBSZip(context, picked);
    // other.txt is packed but reported as not there: on this road the archive is not unpacked as a
    // whole, and xslcopy fetches style.xsl from it by name. Through Hand, the same fileexist
    // command succeeds for a packed file.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Executing: start.qusc", "Dezip style.xsl OK!",
                                                    "FILE:other.txt - not OK"}));
    EXPECT_EQ(ReadFile(folders.work() / "style.xsl"), "<style/>\n");
    EXPECT_TRUE(fs::exists(folders.work() / "package.qubs"));
    EXPECT_TRUE(view.tabVisible[shell::kPageBrowser]);
}

}  // namespace
}  // namespace vexel::payload
