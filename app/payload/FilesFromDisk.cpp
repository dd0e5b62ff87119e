/*
 * Opens documents from disk: OpenDocumentFile picks a routine by extension, and the script's show
 * routines are called directly. Signed RTF, text, PDF and FO files share VerifyDocumentFile, which
 * checks the qualified CA list, then verifies the envelope and extracts its content into the work
 * folder under a fixed name; the page is built from that copy only after a true result. XML takes
 * a different path: its href is read first to choose between the XSL-FO road and the other
 * style-sheet handler, and the bytes of the file as it lies on disk are then passed on as a
 * payload stream. Since the temp names are fixed, each document replaces the previous one of its
 * kind.
 */
#include "FilesFromDisk.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "ConfinedPaths.h"
#include "Digests.h"
#include "FileRoutines.h"
#include "GlobalDefinitions.h"
#include "HandlerSteps.h"
#include "LogUtil.h"
#include "OtherPayloadKinds.h"
#include "PagePresentation.h"
#include "PayloadArchive.h"
#include "Rendering.h"
#include "StyleSheetReferences.h"
#include "TextRoutines.h"
#include "XmlPayloads.h"
#include "nadrel.h"
#include "tarnelle.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

// Entry numbers of the message tables. The prefix tells the table: a kError number is looked up in
// Errors and a kInfo number in Info, so the same number in another table is another text.
constexpr int kErrorNoCaCertificate = 1;
constexpr int kErrorNotPkcs7 = 9;
constexpr int kErrorRendererStart = 12;
constexpr int kInfoDecoded = 8;
constexpr int kInfoSaved = 22;
constexpr int kInfoCreatingFile = 26;
constexpr int kExtractSkipChecks = 2;

// Reads in binary mode so that no line-end translation changes signed bytes. An empty file gives
// an empty stream; a file that cannot be opened throws, so callers need no check.
decoding::MemoryStream ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fs::filesystem_error("cannot open", file, std::make_error_code(std::errc::io_error));
    decoding::MemoryStream stream;
    stream.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return stream;
}

// Whether the href of an XML carries a digest; the style sheet's name without it into name.
bool HrefCarriesDigest(PayloadContext& context, const fs::path& xml, std::string& name) {
    // The parser puts the whole reference into name, and SplitDigestFromURL then shortens it in
    // place. The digest value is dropped here, because this step only chooses the road; what
    // counts is whether either digest kind was found.
    ParserXMLforXslFileName(xml, context.URLDownloadXSLTag, name);
    std::string digest;
    bool sha1 = false;
    bool sha256 = false;
    SplitDigestFromURL(name, digest, sha1, sha256);
    return sha1 || sha256;
}

// Needs the name already freed of its digest, so callers ask this second, after HrefCarriesDigest
// has filled it. Anything but kStyleSheetIsFO sends the document to the other handler.
bool NamesFoStyleSheet(PayloadContext& context, const std::string& name) {
    return CheckIfCSSOrFO(context.XSLDirPath, name, context.FilesToDelete) == kStyleSheetIsFO;
}

// The first checks of a signed document file; true when its content in out is verified.
bool VerifyDocumentFile(PayloadContext& context, const fs::path& file, const fs::path& out) {
    // Set before the checks, so the current document is this envelope even when it is refused. If
    // the CA list fails, out is neither cleared nor written and may still hold an earlier
    // document; callers must return on false without reading it.
    context.CurrentDocFile = file.string();
    if (!CheckQualifiedCaList(context)) return false;
    if (!VerifyEnvelopeFile(context, file, kQualifiedCaPem, out)) {
        ShowLogSelectPdfPage(context.view());
        return false;
    }
    return true;
}

// Releases the library's state whatever happens in between.
struct OpenSslSession {
    // Startup and finish must stay paired, which is why copying is deleted: a copy's destructor
    // would call finish a second time.
    OpenSslSession() { kx_ossl_startup(); }
    ~OpenSslSession() { kx_openssl_finish(); }
    OpenSslSession(const OpenSslSession&) = delete;
    OpenSslSession& operator=(const OpenSslSession&) = delete;
};

}  // namespace

// Extracts the content once just to learn the href, then gives the untouched envelope to a payload
// handler. This first extraction proves nothing about the signature; on the XSL-FO road the
// handler verifies the envelope itself and writes temp.xml anew.
void ParserFileXMLXSLPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileXMLXSLPKCS7");
    shell::MainView& view = context.view();
    // The content is read only for its href. It goes to the work folder rather than beside the
    // envelope, where it would replace a file of the user's.
    const fs::path content = context.Work("temp.xml");
    // Without this, an href left by an earlier document could choose the road if the extraction
    // wrote nothing.
    DiscardStale(content);
    OpenSslSession session;
    // The digest of signer 0 picks the extraction call: SHA-256 goes through kx_PKCS7_extract, the
    // rest through KX_Decode_File. Both report success as 0, and both failures end here with a
    // message, before a handler is called.
    if (IsCAdESEnvelope(file, 0)) {
        kx_globals_reset();
        if (kx_PKCS7_extract(0, file.string().c_str(), kExtractSkipChecks, content.string().c_str()) !=
            0) {
            view.ShowTableMessage(BoxIcon::Warning, MessageTable::Errors, kErrorNotPkcs7);
            return;
        }
    } else if (KX_Decode_File(file.string().c_str(), content.string().c_str()) != 0) {
        view.MessageBox(BoxIcon::Warning,
                        "CA File: " + view.Text(MessageTable::Errors, kErrorNoCaCertificate));
        return;
    }
    // This reads the envelope, not the extracted content: the handlers below expect the signed
    // bytes.
    decoding::MemoryStream stream = ReadWholeFile(file);
    std::string name;
    if (HrefCarriesDigest(context, content, name) && NamesFoStyleSheet(context, name))
        CodApp_199_ParserXMLXSLFOPKCS7(context, stream);
    else
        CodApp_195_ParserSXMLSXSLPKCS7(context, stream, true);
}

void ParserFileXMLXSL(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileXMLXSL");
    // The file is in memory before SaveStream clears temp.xml, so opening the work folder's own
    // temp.xml still works.
    decoding::MemoryStream stream = ReadWholeFile(file);
    std::string name;
    if (HrefCarriesDigest(context, file, name) && NamesFoStyleSheet(context, name)) {
        // An unsigned XML for the XSL-FO road has no envelope to verify: the FO road from its
        // style-sheet check on.
        SaveStream(stream, context.Work("temp.xml"));
        ShowXmlThroughFoStyleSheet(context);
        return;
    }
    // The last argument is the difference from the signed route, which passes true with an
    // envelope in the stream; here the stream is the bare XML.
    CodApp_195_ParserSXMLSXSLPKCS7(context, stream, false);
}

void ParserFileRTFDOCPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileRTFDOCPKCS7");
    const fs::path rtf = context.Work("temp.rtf");
    if (!VerifyDocumentFile(context, file, rtf)) return;
    ShowRichText(context.view(), rtf, true);
    EnableSaveOptionsSigned(context.view());
}

void ParserFileTXTPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileTXTPKCS7");
    const fs::path txt = context.Work("temp.txt");
    if (!VerifyDocumentFile(context, file, txt)) return;
    ShowRichText(context.view(), txt, false);
    EnableSaveOptionsSigned(context.view());
}

// Unlike the other routines, this one tests whether the extracted file can be opened before
// loading it. If it cannot, the PDF page is still selected, but nothing is loaded into it.
void ParserFilePDFPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFilePDFPKCS7");
    shell::MainView& view = context.view();
    const fs::path pdf = context.Work("temp.pdf");
    if (!VerifyDocumentFile(context, file, pdf)) return;
    ShowPdfPagesKeepOthers(view);
    if (shell::FileCanBeOpened(pdf)) {
        ShowPdfPagesWithSource(view);
        view.LoadAndViewPDF(pdf);
        // Hidden after ShowPdfPagesWithSource, so that tab and sheet end up off whatever that call
        // set.
        view.SetPageTabVisible(shell::kPageSignedData, false);
        view.SetPageSheetVisible(shell::kPageSignedData, false);
    }
    view.SelectPage(shell::kPagePdf);
    EnableSaveOptionsSigned(view);
}

void ParserFileFOPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileFOPKCS7");
    shell::MainView& view = context.view();
    const fs::path fo = context.Work("temp.fo");
    if (!VerifyDocumentFile(context, file, fo)) return;
    FoRendering rendering;
    rendering.foFile = fo;
    rendering.startErrorEntry = kErrorRendererStart;
    rendering.pages = PdfPages::KeepOthers;
    rendering.programFolder = context.ProgramFolder;
    // A failed rendering returns before the pages below are touched, so the FO source is not
    // loaded either.
    if (!RenderFOToPDF(view, context.XSLDirPath, rendering)) return;
    view.SelectPage(shell::kPageLog);
    view.SetPageTabVisible(shell::kPageDocumentViewer, true);
    view.LoadSignedDataMemo(fo);
}

// Asks for the target first, so cancelling leaves the current document and the pages as they were.
// VerifyEnvelopeFile removes an existing file of the chosen name before it extracts.
void ParserFileGenericPKCS7(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileGenericPKCS7");
    shell::MainView& view = context.view();
    shell::FileDialogRequest request;
    request.folder = shell::GetSpecialFolder(platform::SpecialFolder::Documents);
    const auto chosen = view.AskSaveFileName(request);
    if (!chosen || chosen->empty()) return;
    context.CurrentDocFile = file.string();
    if (!CheckQualifiedCaList(context)) return;
    const bool verified = VerifyEnvelopeFile(context, file, kQualifiedCaPem, *chosen);
    // Shown for both verdicts, because the content is extracted either way; it reports the saving,
    // not the signature. Only the log line further down depends on a true result.
    view.MessageBox(BoxIcon::Information,
                    chosen->string() + " " + view.Text(MessageTable::Info, kInfoSaved));
    if (!verified) {
        ShowLogSelectPdfPage(view);
        return;
    }
    view.ScriviLog(view.Text(MessageTable::Info, kInfoDecoded), true);
    // Relies on the page constants from kPagePreview to kPageLog being consecutive: a page
    // inserted between them gets its tab hidden too.
    for (int page = shell::kPagePreview; page <= shell::kPageLog; ++page)
        view.SetPageTabVisible(page, false);
    view.SelectPage(shell::kPageLog);
}

void ParserFileRTFDOC(PayloadContext& context, const fs::path& file) {
    LogHandler("ParserFileRTFDOC");
    ShowRichText(context.view(), file, true);
}

void ParserFileFO(PayloadContext& context, const fs::path& file, bool skipRender) {
    LogHandler("ParserFileFO");
    shell::MainView& view = context.view();
    // A relative name such as temp.fo becomes XSLDirPath/temp.fo; an absolute path is kept as
    // given. Both then pass the folder test below, so an absolute path is accepted only if it lies
    // in the work folder.
    const fs::path fo = file.is_absolute() ? file : context.XSLDirPath / file;
    // The script names files of the work folder only.
    if (!IsInsideWorkFolder(context.XSLDirPath, fo)) {
        shell::WriteLog("Msg", shell::kLogDetail, "File fuori dalla cartella di lavoro :" + fo.string());
        return;
    }
    if (skipRender) {
        // No rendering takes place on this branch: it logs the line, lets the window repaint, and
        // goes on to show the source.
        view.ScriviLog(view.Text(MessageTable::Info, kInfoCreatingFile) + " PDF...", true);
        view.ProcessMessages();
    } else {
        FoRendering rendering;
        rendering.foFile = fo;
        rendering.startErrorEntry = kErrorRendererStart;
        rendering.pages = PdfPages::WithSource;
        rendering.programFolder = context.ProgramFolder;
        if (!RenderFOToPDF(view, context.XSLDirPath, rendering)) return;
    }
    ShowSignedSource(view, fo);
}

// True means the extension was recognised, not that the document was verified or shown.
// Lower-casing makes REPORT.XML match as well.
bool OpenDocumentFile(PayloadContext& context, const fs::path& file) {
    const std::string extension = shell::LowerAscii(file.extension().string());
    if (extension == ".xml") {
        ParserFileXMLXSL(context, file);
        return true;
    }
    if (extension == ".qubs") {
        ParserFile2DQUBSZip(context, file);
        return true;
    }
    if (extension != ".p7m") return false;
    // For contract.pdf.p7m the stem is contract.pdf, which gives ".pdf". For letter.p7m the inner
    // extension is empty and for a.xml.p7m.p7m it is ".p7m"; both fall through to the generic
    // routine.
    const std::string inner = shell::LowerAscii(file.stem().extension().string());
    if (inner == ".xml")
        ParserFileXMLXSLPKCS7(context, file);
    else if (inner == ".rtf")
        ParserFileRTFDOCPKCS7(context, file);
    else if (inner == ".pdf")
        ParserFilePDFPKCS7(context, file);
    else if (inner == ".fo")
        ParserFileFOPKCS7(context, file);
    else if (inner == ".txt")
        ParserFileTXTPKCS7(context, file);
    else
        ParserFileGenericPKCS7(context, file);
    return true;
}

}  // namespace vexel::payload
