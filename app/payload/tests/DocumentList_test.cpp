/*
 * Takes a document list from XML to verified grid rows, with a recording view in place of the
 * window. A list is written to temp.xml in the work folder, CodApp_212_Verifica_Docs fills the
 * grid from it, and a click on an action cell, or a direct call of VerifyReferencedDocument,
 * checks one document against its SHA-1. The fixture's downloader plays the web server, and dialog
 * answers are queued in the view before the call that uses them. The context keeps the chosen
 * folder between calls, so the order of calls within a test matters.
 */
#include "DocumentList.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using testing::ToolDigest;
using testing::WriteFile;

class DocumentListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.XSLDirPath = folder.work();
        // Reads the flag at call time, so a test can go offline between two calls without
        // rebuilding the context.
        context.IsInternetAvailable = [this] { return online; };
        served = folder.root() / "served";
        fs::create_directories(served);
        WriteFile(served / "listed.pdf", "the listed document\n");
        // The expected digest comes from an external tool, so an error in the program's own
        // hashing cannot hide in the expectation.
        digest = ToolDigest("sha1sum", served / "listed.pdf");
        // Copies the file named after the last slash: ".../d/listed.pdf" looks up
        // served/listed.pdf, and an unknown name returns false as a failed download would. An
        // address ending in a slash gives an empty name, and served / "" is the folder itself,
        // which exists, so copy_file would throw instead of returning false.
        view.downloader = [this](std::string_view url, const fs::path& destination) {
            const std::string name(url.substr(url.rfind('/') + 1));
            if (!fs::exists(served / name)) return false;
            // Some tests fetch listed.pdf to the same place more than once; without this option
            // the second copy would throw.
            fs::copy_file(served / name, destination, fs::copy_options::overwrite_existing);
            return true;
        };
    }
    // Replaces the list with these child elements. The newline after <list> puts whitespace before
    // the first element, so a test that needs <doc> as the very first child writes its own file.
    void List(const std::string& body) {
        WriteFile(folder.work() / "temp.xml", "<?xml version=\"1.0\"?>\n<list>\n" + body + "</list>\n");
    }
    int Verify(const std::string& nf, const std::string& dv) {
        return VerifyReferencedDocument(context, nf, "SHA-1", dv, "https://docs.example.test/d/",
                                        "", "", "");
    }
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
    // Built from view, so view must stay declared above it.
    PayloadContext context{view};
    fs::path served;
    std::string digest;
    bool online = true;
};

TEST_F(DocumentListTest, EveryDocElementFillsARowAndMissingValuesRepeat) {
    List("<title>not a doc</title>\n"
         "<doc><nf>a.pdf</nf><da>SHA-1</da><dv>AA</dv><uc>https://x.test/</uc><ea>E1</ea><ek>K1</ek></doc>\n"
         "<doc><nf>b.pdf</nf><dv>BB</dv></doc>\n"
         "<doc><nf>c.pdf</nf><ea>E3</ea></doc>\n");
    // A folder left from an earlier list must be forgotten when a new one is loaded.
    context.VerifyDocsFolder = "/previous";
    CodApp_212_Verifica_Docs(context);
    EXPECT_EQ(context.VerifyDocsFolder, "");
    // One header row plus three documents.
    ASSERT_EQ(view.GridRowCount(), 4);
    EXPECT_EQ(view.GridColumnCount(), kGridColumns);
    const std::vector<std::string> headers = {"Stato", "Azione", "Nome File", "Hash",
                                              "HashVal", "URL", "FLAG"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(view.GridCell(c, 0), headers[static_cast<size_t>(c)]);
    EXPECT_EQ(view.gridColumnWidths.at(kColumnFlag), 0);
    // Cells from column 1 on, hence the c - 1 below; each inner list needs kGridColumns - 1
    // values.
    const std::vector<std::vector<std::string>> rows = {
        {"Verifica", "a.pdf", "SHA-1", "AA", "https://x.test/", "TBV", "E1", "K1"},
        {"Verifica", "b.pdf", "SHA-1", "BB", "https://x.test/", "TBV", "E1", "K1"},
        {"Verifica", "c.pdf", "SHA-1", "BB", "https://x.test/", "TBV", "E3", "K1"},
    };
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c < kGridColumns; ++c)
            EXPECT_EQ(view.GridCell(c, r), rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)])
                << r << "," << c;
    EXPECT_TRUE(view.tabVisible[shell::kPageDocumentList]);
    EXPECT_EQ(view.activePage, shell::kPageDocumentList);
}

TEST_F(DocumentListTest, TheFirstChildOfTheRootIsNotPassedOver) {
    // No whitespace before <doc>: a reader that stepped to the next sibling before looking would
    // return an empty list here.
    WriteFile(folder.work() / "temp.xml", "<list><doc><nf>first.pdf</nf></doc></list>");
    ASSERT_EQ(ReadDocumentList(folder.work() / "temp.xml").size(), 1u);
    // An empty list still leaves the header and one blank row, whose flag is empty and not TBV.
    List("");
    CodApp_212_Verifica_Docs(context);
    EXPECT_EQ(view.GridRowCount(), 2);
    EXPECT_EQ(view.GridCell(kColumnFlag, 1), "");
}

TEST_F(DocumentListTest, VerificationResults) {
    struct Case {
        const char* name;
        shell::DocumentDialogResult answer;
        bool online;
        std::string dv;
        int result;
        const char* logLine;  // nullptr: none
    };
    const std::string local = (served / "listed.pdf").string();
    std::string lower = digest;
    // The cast keeps a negative char out of tolower, where it would be undefined. The comparison
    // is case-sensitive, so this same digest in lower case counts as a mismatch.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The wrong digests are 40 characters long like a real SHA-1 in hex, so they fail on their
    // value and not on their length.
    const std::vector<Case> cases = {
        {"download verified", {true, "https://docs.example.test/d/listed.pdf", "", true}, true,
         digest, kDocumentVerified, "SHA del file: listed.pdf verificato, file integro!"},
        {"download mismatch", {true, "https://docs.example.test/d/listed.pdf", "", true}, true,
         std::string(40, 'A'), kDocumentMismatch, "File: listed.pdfError 30: , SHA verification wrong!"},
        {"lower-case digest", {true, "https://docs.example.test/d/listed.pdf", "", true}, true,
         lower, kDocumentMismatch, nullptr},
        {"offline", {true, "https://docs.example.test/d/listed.pdf", "", true}, false, digest,
         kDocumentDownloadFailed, nullptr},
        {"download fails", {true, "https://docs.example.test/d/absent.pdf", "", true}, true,
         digest, kDocumentDownloadFailed, nullptr},
        {"address without a file name", {true, "https://docs.example.test/d/", "", true}, true,
         digest, kDocumentDownloadFailed, nullptr},
        {"local verified", {true, local, served.string(), false}, true, digest, kDocumentVerified,
         "SHA del file: listed.pdf verificato, file integro!"},
        {"local mismatch", {true, local, served.string(), false}, true, std::string(40, 'B'),
         kDocumentMismatch, "SHA File: listed.pdfError 31: Check Wrong!"},
        {"local missing", {true, (served / "none.pdf").string(), served.string(), false}, true,
         digest, kDocumentMissing, nullptr},
        {"cancelled", {false, "", "", true}, true, digest, kDocumentCancelled, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.messageLog.clear();
        context.VerifyDocsFolder.clear();
        // A copy left by an earlier case could otherwise be taken for the result of a download
        // that failed.
        fs::remove(folder.work() / "listed.pdf");
        online = c.online;
        view.documentAnswers.push_back(c.answer);
        EXPECT_EQ(Verify("listed.pdf", c.dv), c.result);
        // With a null logLine the log is not looked at; the case does not claim that it stayed
        // empty.
        if (c.logLine) {
            ASSERT_FALSE(view.messageLog.empty());
            EXPECT_EQ(view.messageLog.back().text, c.logLine);
            EXPECT_EQ(view.messageLog.back().ticked, c.result == kDocumentVerified);
        }
    }
    const auto& request = view.documentRequests.front();
    EXPECT_EQ(request.address, "https://docs.example.test/d/listed.pdf");
    EXPECT_EQ(request.caption, "Ricerca File da verificare ");
    EXPECT_EQ(request.filter, "*.*");
    EXPECT_TRUE(request.askFolder);
}

TEST_F(DocumentListTest, WithoutAChosenFolderADownloadLandsInTheWorkFolder) {
    view.documentAnswers.push_back({true, "https://docs.example.test/d/listed.pdf", "", true});
    EXPECT_EQ(Verify("listed.pdf", digest), kDocumentVerified);
    ASSERT_EQ(view.downloads.size(), 1u);
    EXPECT_EQ(view.downloads[0].second, folder.work() / "listed.pdf");
    // Joining an empty folder, a slash and the name would point at the root of the file system.
    EXPECT_FALSE(fs::exists("/listed.pdf"));

    // A folder chosen in the dialog is kept for the next rows of the list.
    const fs::path chosen = folder.root() / "chosen";
    fs::create_directories(chosen);
    view.documentAnswers.push_back({true, "https://docs.example.test/d/listed.pdf", chosen.string(), true});
    EXPECT_EQ(Verify("listed.pdf", digest), kDocumentVerified);
    EXPECT_EQ(view.downloads.back().second, chosen / "listed.pdf");
    EXPECT_EQ(context.VerifyDocsFolder, chosen.string());
    // The dialog opened before the choice was made, so this request still carried the empty
    // folder; the next one carries the chosen one, and a cancelled answer is enough to see it.
    EXPECT_EQ(view.documentRequests.back().folder, "");
    view.documentAnswers.push_back({false, "", "", true});
    Verify("listed.pdf", digest);
    EXPECT_EQ(view.documentRequests.back().folder, chosen.string());
}

TEST_F(DocumentListTest, RowClicksChangeTheStateAndTheLastOneSaysAllIsChecked) {
    // The second row has no uc and takes the first row's address; its digest of 40 C's cannot
    // match.
    List("<doc><nf>listed.pdf</nf><dv>" + digest + "</dv><uc>https://docs.example.test/d/</uc></doc>\n"
         "<doc><nf>listed.pdf</nf><dv>" + std::string(40, 'C') + "</dv></doc>\n");
    CodApp_212_Verifica_Docs(context);
    const auto download = shell::DocumentDialogResult{true, "https://docs.example.test/d/listed.pdf", "", true};

    // No dialog answer is queued, since a click outside the action cell must leave the row alone.
    DocumentGridClick(context, kColumnName, 1, true);  // not the action cell
    EXPECT_EQ(view.GridCell(kColumnFlag, 1), "TBV");

    view.documentAnswers.push_back(download);
    DocumentGridClick(context, kColumnAction, 1, true);
    EXPECT_EQ(view.GridCell(kColumnFlag, 1), "VER");
    EXPECT_EQ(view.GridCell(kColumnAction, 1), "");

    view.documentAnswers.push_back(download);
    DocumentGridClick(context, kColumnAction, 2, true);
    EXPECT_EQ(view.GridCell(kColumnFlag, 2), "KOV");
    EXPECT_EQ(view.GridCell(kColumnAction, 2), "Verifica");
    const size_t boxesBefore = view.boxes.size();

    // A failed row can be tried again; once every row is verified the box says so.
    view.SetGridCell(kColumnDigest, 2, digest);
    view.documentAnswers.push_back(download);
    DocumentGridClick(context, kColumnAction, 2, true);
    EXPECT_EQ(view.GridCell(kColumnFlag, 2), "VER");
    ASSERT_EQ(view.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(view.boxes.back().text, "All files have been checked !");
    EXPECT_GE(view.repaintCount, 4);
}

}  // namespace
}  // namespace vexel::payload
