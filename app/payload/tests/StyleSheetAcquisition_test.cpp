/*
 * Checks how the style sheet named by an XML document is found, verified, downloaded or picked by
 * hand, through CheckXSL and CheckSXSL. A case writes temp.xml with a reference and perhaps a
 * digest, puts files into the work folder or leaves them out, and queues the answers the dialog
 * will give. The call is then judged by its return code, the boxes and log lines it produced and
 * the files left behind. Once no answers are queued the dialog counts as cancelled, which is how
 * the failing cases come to an end.
 */
#include "StyleSheetAcquisition.h"

#include <gtest/gtest.h>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "run_tool.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::RunTool;
using testing::ToolDigest;
using testing::WriteFile;

constexpr const char* kStyleSheet =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"/d\"/></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

// The style sheet and its archive made with zip in a folder of their own; copies go where a
// case wants them.
class StyleSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.XSLDirPath = folder.work();
        // The base address proposed in the dialog when the document brings no KV:orig of its own.
        context.URLDownloadXSL = "https://default.example.test/xsl/";
        context.IsInternetAvailable = [this] { return online; };
        source = folder.root() / "source";
        fs::create_directories(source);
        WriteFile(source / "style.xsl", kStyleSheet);
        // Run inside the source folder so that the entry is plain style.xsl; the -X option leaves
        // out extra file attributes.
        ASSERT_EQ(RunTool({"zip", "-qX", "style.xsl.zip", "style.xsl"}, source).exitCode, 0);
        // The digest is that of the archive and not of the style sheet in it, so a plain style.xsl
        // can never match it.
        zipDigest = ToolDigest("sha1sum", source / "style.xsl.zip");
        // Serves files by the last part of the address. A name missing from the source folder
        // returns false, which stands for a failed download.
        view.downloader = [this](std::string_view url, const fs::path& destination) {
            const std::string name(url.substr(url.rfind('/') + 1));
            if (!fs::exists(source / name)) return false;
            fs::copy_file(source / name, destination, fs::copy_options::overwrite_existing);
            return true;
        };
    }
    // Each call overwrites the same temp.xml, so a path kept from an earlier call then reads the
    // newer content.
    fs::path Xml(const std::string& href, const std::string& kv = "") {
        WriteFile(W() / "temp.xml", "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                        href + "\"?>\n<d xmlns:KV=\"urn:kv\">" + kv + "text</d>\n");
        return W() / "temp.xml";
    }
    // The second way to state a digest, as elements inside the document instead of "?sha1=" in the
    // reference. The orig value ends in a slash because the style sheet's name is appended to it.
    static std::string Kv(const std::string& type, const std::string& value,
                          const std::string& orig = "https://kv.example.test/x/") {
        return "<KV:orig>" + orig + "</KV:orig><KV:hashtype>" + type +
               "</KV:hashtype><KV:hashvalue>" + value + "</KV:hashvalue>";
    }
    // This form of copy_file throws if the target exists, so a case has to be sure the file is
    // gone before putting it again.
    void Put(const std::string& name) { fs::copy_file(source / name, W() / name); }
    fs::path W() const { return folder.work(); }
    bool InW(const std::string& name) const { return fs::exists(W() / name); }
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : view.messageLog) texts.push_back(line.text);
        return texts;
    }

    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
    PayloadContext context{view};
    fs::path source;
    std::string zipDigest;
    bool online = true;
};

TEST_F(StyleSheetTest, HashTypes) {
    struct Case {
        const char* type;
        int xsl;
        int sxsl;
    };
    // The type is matched in any case and with blanks trimmed, which "SHA1 " covers.
    for (const Case& c : {Case{"md5", kXslFailed, kSxslFailed}, Case{"SHA1 ", kXslObtained, kSxslVerified},
                          // The digest's length picks the algorithm; the type only has to be known.
                          Case{"sha256", kXslObtained, kSxslVerified}}) {
        SCOPED_TRACE(c.type);
        // Removing a file that is not there is no error, so the first round needs no special case.
        fs::remove(W() / "style.xsl");
        fs::remove(W() / "style.xsl.zip");
        Put("style.xsl.zip");
        const fs::path xml = Xml("style.xsl", Kv(c.type, zipDigest));
        EXPECT_EQ(CheckXSL(context, xml), c.xsl);
        // The address from KV:orig is stored even when the hash type is refused, since this holds
        // for the md5 round too.
        EXPECT_EQ(context.URLDownloadXSLTag, "https://kv.example.test/x/");
        // The unpacked style sheet has to go, or CheckSXSL would meet it instead of starting from
        // the archive.
        fs::remove(W() / "style.xsl");
        if (!InW("style.xsl.zip")) Put("style.xsl.zip");
        EXPECT_EQ(CheckSXSL(context, xml), c.sxsl);
    }
    // md5 is refused before anything is touched: the archive is still there, unopened.
    fs::remove(W() / "style.xsl");
    // No archive is put here: the one used is what the last round left, so a successful check does
    // not delete it.
    const fs::path xml = Xml("style.xsl", Kv("md5", zipDigest));
    EXPECT_EQ(CheckXSL(context, xml), kXslFailed);
    EXPECT_TRUE(InW("style.xsl.zip"));
    EXPECT_FALSE(InW("style.xsl"));
    // Nothing clears the requests in this test, so no round opened the dialog, not even the
    // refused ones.
    EXPECT_TRUE(view.styleSheetRequests.empty());
}

TEST_F(StyleSheetTest, CheckXslArchiveInTheWorkFolder) {
    Put("style.xsl.zip");
    // The name before the question mark, with ".zip" added, finds the archive; the part after it
    // gives the digest to compare.
    const fs::path xml = Xml("style.xsl?sha1=" + zipDigest);
    EXPECT_EQ(CheckXSL(context, xml), kXslObtained);
    EXPECT_TRUE(InW("style.xsl"));
    EXPECT_EQ(LogTexts().back(), "SHA file: style.xsl.zipoccurred, file intact!");
    EXPECT_TRUE(view.messageLog.back().ticked);
}

TEST_F(StyleSheetTest, CheckXslMismatchDeletesTheArchiveAndUnpacksNothing) {
    Put("style.xsl.zip");
    // Forty digits keep the form of a SHA-1 digest, so the comparison itself is what fails.
    const fs::path xml = Xml("style.xsl?sha1=" + std::string(40, 'A'));
    EXPECT_EQ(CheckXSL(context, xml), kXslFailed);  // the dialog is cancelled
    EXPECT_FALSE(InW("style.xsl.zip"));
    EXPECT_FALSE(InW("style.xsl"));
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes[0].text, "File: style.xsl.zipError 30: , SHA verification wrong!");
    EXPECT_EQ(LogTexts().back(), "File: style.xsl.zip, SHA verifica errata!");

    // A style sheet an earlier document left is still present, unverified.
    Put("style.xsl.zip");
    Put("style.xsl");
    // The result is not a failure although the archive beside the style sheet still does not match
    // the digest.
    EXPECT_EQ(CheckXSL(context, xml), kXslPresentUnverified);
}

TEST_F(StyleSheetTest, CheckXslWithoutHrefTransformsTheXmlWithItself) {
    // An empty reference is a case of its own, with its own code and no dialog, and is not treated
    // as a style sheet that could not be found.
    const fs::path xml = Xml("");
    EXPECT_EQ(CheckXSL(context, xml), kXslNoStyleSheet);
    EXPECT_TRUE(view.styleSheetRequests.empty());
}

TEST_F(StyleSheetTest, CheckXslDialogDownloads) {
    // The proposed address: KV:orig + name; the archive is downloaded, checked, unpacked.
    const fs::path xml = Xml("style.xsl", Kv("sha1", zipDigest));
    // An answer holds whether the dialog was confirmed, the address and the path of a picked file.
    // The address ends in style.xsl, yet the download below asks for style.xsl.zip.
    view.styleSheetAnswers.push_back({true, "https://kv.example.test/x/style.xsl", ""});
    EXPECT_EQ(CheckXSL(context, xml), kXslObtained);
    ASSERT_EQ(view.styleSheetRequests.size(), 1u);
    EXPECT_EQ(view.styleSheetRequests[0].address, "https://kv.example.test/x/style.xsl");
    EXPECT_EQ(view.styleSheetRequests[0].caption,
              "Acquisition XML files required by the document and not in the system.");
    ASSERT_EQ(view.downloads.size(), 1u);
    EXPECT_EQ(view.downloads[0].first, "https://kv.example.test/x/style.xsl.zip");
    EXPECT_EQ(view.downloads[0].second, W() / "style.xsl.zip");
    EXPECT_TRUE(InW("style.xsl"));

    // Offline: the warning and the dialog again; then cancelled.
    fs::remove(W() / "style.xsl");
    fs::remove(W() / "style.xsl.zip");
    // Both files were removed first, so the check has to go back to the dialog and meets the
    // missing connection there.
    online = false;
    view.boxes.clear();
    view.styleSheetAnswers.push_back({true, "https://kv.example.test/x/style.xsl", ""});
    EXPECT_EQ(CheckXSL(context, xml), kXslFailed);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error 26: Error Internet connection is not active!");
    // One request from the first part, one answered while offline and one more that is cancelled.
    EXPECT_EQ(view.styleSheetRequests.size(), 3u);

    // A failed download ends the check at once.
    online = true;
    // Nothing named absent.xsl.zip is served, so the downloader returns false.
    view.styleSheetAnswers.push_back({true, "https://kv.example.test/x/absent.xsl", ""});
    EXPECT_EQ(CheckXSL(context, xml), kXslFailed);
    // Only one more than before: a second try would have opened the dialog a fifth time.
    EXPECT_EQ(view.styleSheetRequests.size(), 4u);
}

TEST_F(StyleSheetTest, CheckXslDownloadWithoutDigestIsUnpackedAsUnverifiable) {
    const fs::path xml = Xml("style.xsl");
    view.styleSheetAnswers.push_back({true, "https://default.example.test/xsl/style.xsl", ""});
    // The code is the same as for a verified archive; only the log line tells that nothing was
    // compared.
    EXPECT_EQ(CheckXSL(context, xml), kXslObtained);
    // Without KV:orig the proposed address is URLDownloadXSL followed by the style sheet's name.
    EXPECT_EQ(view.styleSheetRequests[0].address, "https://default.example.test/xsl/style.xsl");
    EXPECT_TRUE(InW("style.xsl"));
    EXPECT_EQ(LogTexts().back(), "XSL unverifiable for lack of Message Digest!");
}

TEST_F(StyleSheetTest, CheckXslLocalFiles) {
    const fs::path xml = Xml("style.xsl?sha1=" + zipDigest);
    // A plain style sheet picked while a digest is known fails the comparison and is deleted;
    // then the archive matches.
    view.styleSheetAnswers.push_back({true, "", (source / "style.xsl").string()});
    view.styleSheetAnswers.push_back({true, "", (source / "style.xsl.zip").string()});
    EXPECT_EQ(CheckXSL(context, xml), kXslObtained);
    EXPECT_EQ(view.boxes.at(0).text, "SHA File: style.xslError 31: Check Wrong!");
    EXPECT_TRUE(InW("style.xsl"));
    EXPECT_EQ(LogTexts().back(), "File SHA style.xsl.zip verificato, file integro!");

    // Without a digest a picked file is taken as it is.
    fs::remove(W() / "style.xsl");
    fs::remove(W() / "style.xsl.zip");
    view.styleSheetAnswers.push_back({true, "", (source / "style.xsl").string()});
    // A plain style sheet taken without a digest is reported as present but unverified, not as
    // obtained.
    EXPECT_EQ(CheckXSL(context, Xml("style.xsl")), kXslPresentUnverified);
    EXPECT_TRUE(InW("style.xsl"));
}

TEST_F(StyleSheetTest, CheckSxslVerifiesBeforeItUnpacks) {
    // Mismatch: the archive goes, nothing of it reaches the work folder.
    Put("style.xsl.zip");
    const fs::path wrong = Xml("style.xsl?sha1=" + std::string(40, 'A'));
    // No answer is queued, so the check cannot recover through the dialog and fails.
    EXPECT_EQ(CheckSXSL(context, wrong), kSxslFailed);
    EXPECT_FALSE(InW("style.xsl.zip"));
    EXPECT_FALSE(InW("style.xsl"));
    EXPECT_EQ(view.boxes.at(0).text, "File: style.xsl.zipError 30: , SHA verification wrong!");

    // Match: unpacked, verified.
    Put("style.xsl.zip");
    EXPECT_EQ(CheckSXSL(context, Xml("style.xsl?sha1=" + zipDigest)), kSxslVerified);
    EXPECT_TRUE(InW("style.xsl"));
    EXPECT_EQ(LogTexts().back(), "SHA del file: style.xsl verificato, file integro!");

    // No digest: unpacked and said to be unverifiable.
    fs::remove(W() / "style.xsl");
    // Only the style sheet was removed; the archive left by the verified run above is unpacked
    // again, this time with no digest to compare.
    EXPECT_EQ(CheckSXSL(context, Xml("style.xsl")), kSxslNoDigest);
    EXPECT_EQ(LogTexts().back(), "XSL non verificabile per mancanza di Message Digest!");
}

TEST_F(StyleSheetTest, CheckSxslPlainStyleSheetWithADigestGoesAndTheArchiveIsAskedFor) {
    Put("style.xsl");
    // The digest given is the archive's, so the style sheet already in the folder cannot be
    // verified against it and the archive has to be fetched.
    const fs::path xml = Xml("style.xsl?sha1=" + zipDigest);
    view.styleSheetAnswers.push_back({true, "https://kv.example.test/x/style.xsl", ""});
    EXPECT_EQ(CheckSXSL(context, xml), kSxslVerified);
    ASSERT_EQ(view.downloads.size(), 1u);
    EXPECT_EQ(view.downloads[0].first, "https://kv.example.test/x/style.xsl.zip");
    EXPECT_EQ(view.downloads[0].second, W() / "style.xsl.zip");
    EXPECT_TRUE(InW("style.xsl"));

    // Without a digest a plain style sheet is used as it is.
    EXPECT_EQ(CheckSXSL(context, Xml("style.xsl")), kSxslNoDigest);
    EXPECT_EQ(LogTexts().back(), "XSL unverifiable for lack of Message Digest!");
}

TEST_F(StyleSheetTest, CheckSxslDownloadedArchiveThatDoesNotMatchIsNeverUnpacked) {
    // The served archive is intact and only the document's digest is wrong, so the download
    // succeeds and the comparison after it fails.
    const fs::path xml = Xml("style.xsl?sha1=" + std::string(40, 'A'));
    view.styleSheetAnswers.push_back({true, "https://kv.example.test/x/style.xsl", ""});
    EXPECT_EQ(CheckSXSL(context, xml), kSxslFailed);
    EXPECT_FALSE(InW("style.xsl.zip"));
    EXPECT_FALSE(InW("style.xsl"));
    // The text ends with a request to select a valid file, which is missing when the archive was
    // already in the work folder.
    EXPECT_EQ(view.boxes.back().text,
              "File: style.xsl.zipError 30: , SHA verification wrong! Please select a valid file.");
}

TEST_F(StyleSheetTest, HrefsThatLeadOutsideTheWorkFolderAreNotTakenFromThere) {
    // A usable style sheet waits exactly where the reference leads, so the failure shows that the
    // path was not followed and not that the file was missing.
    WriteFile(folder.outside() / "style.xsl", kStyleSheet);
    const fs::path xml = Xml("../outside/style.xsl");
    EXPECT_EQ(CheckXSL(context, xml), kXslFailed);  // not found in W: the dialog, cancelled
    EXPECT_EQ(view.styleSheetRequests.size(), 1u);
    EXPECT_TRUE(fs::exists(folder.outside() / "style.xsl"));
}

}  // namespace
}  // namespace vexel::payload
