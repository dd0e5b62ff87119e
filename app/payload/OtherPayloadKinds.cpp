/*
 * Handles the payload kinds that carry a whole document: RTF, text, HTML, PDF, FO, XML with an
 * XSL-FO style sheet, RSA-signed documents and generic streams. Enveloped kinds are saved as a
 * .p7m file, checked against a CA list and extracted into the work folder, and their pages are
 * filled from that copy only after a true verdict. The XML kinds then share
 * XmlThroughFoStyleSheet, which reads W/temp.xml, so that file must be written before the call.
 * RSA documents have no envelope and are checked with a pinned key file instead.
 */
#include "OtherPayloadKinds.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "Digests.h"
#include "FileRoutines.h"
#include "GlobalDefinitions.h"
#include "HandlerSteps.h"
#include "PagePresentation.h"
#include "Rendering.h"
#include "StyleSheetAcquisition.h"
#include "Transformation.h"
#include "tarnelle.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

// Each prefix belongs to its own message table, so equal numbers are different texts: 0 is
// kErrorUnmanageable in Errors, kWarningCertificateInvalid in Warnings and kInfoIntegrityPassed in
// Info.
constexpr int kErrorUnmanageable = 0;
constexpr int kErrorNoCaCertificate = 1;
constexpr int kErrorRendererStart = 12;
constexpr int kWarningCertificateInvalid = 0;
constexpr int kWarningDocumentInvalid = 2;
constexpr int kInfoIntegrityPassed = 0;
constexpr int kInfoSaved = 22;
constexpr int kInfoCreatingFile = 26;

void LogCreatingFo(shell::MainView& view) {
    view.ScriviLog(view.Text(MessageTable::Info, kInfoCreatingFile) + " FO...", true);
}

// The XML of W/temp.xml shown through its XSL-FO style sheet, for 199, 205 and 208.
struct FoRoad {
    // When true, the log line comes before the transformation and the window repaints; when false,
    // it comes only after a transformation that succeeded. 208 fills this struct by position, so
    // the order of the fields must not change.
    bool logBeforeTransform = true;
    PdfPages pages = PdfPages::Only;
    bool processMessagesAfterPdf = true;
};

void XmlThroughFoStyleSheet(PayloadContext& context, const FoRoad& road) {
    shell::MainView& view = context.view();
    const fs::path xml = context.Work("temp.xml");
    // Two results let the document through: a style sheet whose digest matched and one that names
    // no digest. Every other result shows the error and skips transformation and rendering.
    const int checked = CheckSXSL(context, xml);
    if (checked == kSxslVerified || checked == kSxslNoDigest) {
        if (road.logBeforeTransform) {
            LogCreatingFo(view);
            view.ProcessMessages();
        }
        // A failed transformation or rendering leaves the function at once, so the closing steps
        // below do not run for it. They do run after a refused style sheet, which is how its XML
        // still reaches the signed-data page.
        if (!TransformXMLToFO(view, context.XSLDirPath, xml)) return;
        if (!road.logBeforeTransform) LogCreatingFo(view);
        FoRendering rendering;
        // The transformation gets the work folder and the rendering takes temp.fo from it, so this
        // name must match the one the transformation writes.
        rendering.foFile = context.Work("temp.fo");
        rendering.startErrorEntry = kErrorRendererStart;
        rendering.pages = road.pages;
        rendering.programFolder = context.ProgramFolder;
        if (!RenderFOToPDF(view, context.XSLDirPath, rendering)) return;
        if (road.processMessagesAfterPdf) view.ProcessMessages();
        ShowSignedSource(view, xml);
        EnableSaveOptionsDefault(view);
    } else {
        view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorUnmanageable);
    }
    EnableSaveOptionsAll(view);
    view.SetPageTabVisible(shell::kPageSignedData, true);
    ShowLogSelectPdfPage(view);
    view.LoadSignedDataMemo(xml);
}

// The RSA-signed document: written first, shown only once the key file's pin and the
// signature hold.
void RsaSignedDocument(PayloadContext& context, decoding::MemoryStream& stream,
                       const RsaKeyFile& key, std::string_view documentName) {
    shell::MainView& view = context.view();
    // A view into the stream, not a copy: the stream's bytes must stay unchanged until the
    // signature call has returned.
    const std::span<const uint8_t> payload(stream.Bytes);
    const fs::path document = context.Work(documentName);
    DiscardStale(document);
    {
        // Only the document part is written, while the signature call below receives the whole
        // payload, tail included. The inner block ends the life of the output stream, so the file
        // is closed before the viewer opens it.
        const auto text = RsaDocumentBytes(payload);
        std::ofstream out(document, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(text.data()),
                  static_cast<std::streamsize>(text.size()));
        if (!out) throw fs::filesystem_error("cannot write", document,
                                             std::make_error_code(std::errc::io_error));
    }
    const fs::path keyFile = context.Cert(key.fileName);
    // An empty name would leave just the certificate folder as path, so it is treated like a
    // missing key file.
    if (key.fileName.empty() || !fs::is_regular_file(keyFile)) {
        view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorNoCaCertificate);
        return;
    }
    // The key file must match its pin before it is used: a signature that holds under a replaced
    // key would prove nothing.
    if (CompareSHAExist(view, keyFile, key.sha1Pin) != kDigestMatches) {
        view.ShowTableMessage(BoxIcon::Warning, MessageTable::Warnings, kWarningCertificateInvalid);
        return;
    }
    // The library takes the length as an int. A payload of 2147483648 bytes would turn negative in
    // the cast, so anything above INT_MAX gets -1, which the test below treats like every other
    // non-zero verdict.
    const int verdict =
        payload.size() > static_cast<size_t>(INT_MAX)
            ? -1
            : KX_verify_basic_Zebrin_signature(payload.data(), static_cast<int>(payload.size()),
                                               keyFile.string().c_str(), 0);
    if (verdict != 0) {
        view.ShowTableMessage(BoxIcon::Information, MessageTable::Warnings,
                              kWarningDocumentInvalid);
        return;
    }
    view.ShowTableMessage(BoxIcon::Information, MessageTable::Info, kInfoIntegrityPassed);
    NavigateDocument(view, context.UseInternalHTMLViewer, document);
}

}  // namespace

// Uses the default road, the same as 199. It does no envelope check of its own; the caller must
// have put the XML into W/temp.xml.
void ShowXmlThroughFoStyleSheet(PayloadContext& context) { XmlThroughFoStyleSheet(context, FoRoad{}); }

std::span<const uint8_t> RsaDocumentBytes(std::span<const uint8_t> payload) {
    // Tested before the subtraction, which is unsigned and would wrap to a huge count for a
    // shorter payload. A payload of exactly kRsaTailBytes gives an empty document, and ten bytes
    // more give the first ten. The result is a view into the caller's bytes.
    if (payload.size() < kRsaTailBytes) return {};
    return payload.first(payload.size() - kRsaTailBytes);
}

void CodApp_196_197_ParserRTFDOCPKCS7(PayloadContext& context, decoding::MemoryStream& stream,
                                      bool isSigned) {
    LogHandler(isSigned ? "CodApp_197_ParserRTFDOCPKCS7" : "CodApp_196_ParserRTFDOCPKCS7");
    // Both branches replace W/temp.rtf: the signed one with the content extracted from the
    // envelope, the other with the stream as it came. From there on the display steps are the
    // same.
    if (isSigned) {
        if (VerifyEnvelopePayload(context, stream, "temp.rtf") != kEnvelopeVerified) return;
    } else {
        SaveStream(stream, context.Work("temp.rtf"));
    }
    ShowRichText(context.view(), context.Work("temp.rtf"), true);
    EnableSaveOptionsSigned(context.view());
}

void CodApp_204_ParserTXTPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_204_ParserTXTPKCS7");
    shell::MainView& view = context.view();
    // Covers a failed CA list as well as a failed signature, and selects the log page in both
    // cases. VerifySignedPayload leaves the PDF page selected after a failed signature, so this
    // selection has to come after it.
    if (VerifyEnvelopePayload(context, stream, "temp.txt") != kEnvelopeVerified) {
        view.SetPageTabVisible(shell::kPageLog, true);
        view.SetPageSheetVisible(shell::kPageLog, true);
        view.SelectPage(shell::kPageLog);
        return;
    }
    ShowRichText(view, context.Work("temp.txt"), false);
    EnableSaveOptionsSigned(view);
}

void CodApp_200_ParserHTMLPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_200_ParserHTMLPKCS7");
    // Nothing reaches the browser before this test: the page is loaded from the extracted file,
    // and only for a verified result.
    if (VerifyEnvelopePayload(context, stream, "temp.html") != kEnvelopeVerified) return;
    shell::MainView& view = context.view();
    view.ShowWindowBrowserForHTML();
    view.NavigateBrowser(context.Work("temp.html").string());
    view.SelectPage(shell::kPageBrowser);
    EnableSaveOptionsSigned(view);
}

void CodApp_202_ParserPDFPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_202_ParserPDFPKCS7");
    if (VerifyEnvelopePayload(context, stream, "temp.pdf") != kEnvelopeVerified) return;
    shell::MainView& view = context.view();
    const fs::path pdf = context.Work("temp.pdf");
    // If the extracted file cannot be opened, loading is skipped, but the PDF page is still
    // selected and the save options are still set.
    if (shell::FileCanBeOpened(pdf)) {
        ShowPdfPages(view);
        view.LoadAndViewPDF(pdf);
    }
    view.SelectPage(shell::kPagePdf);
    EnableSaveOptionsSigned(view);
}

// Goes through saving, CA-list check and verification step by step instead of calling
// VerifyEnvelopePayload. The current document is set before the checks, so it names this envelope
// even when they fail.
void CodApp_203_ParserFOPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_203_ParserFOPKCS7");
    shell::MainView& view = context.view();
    const fs::path envelope = context.Envelope("temp.fo.p7m");
    const fs::path fo = context.Work("temp.fo");
    SaveStream(stream, envelope);
    context.CurrentDocFile = envelope.string();
    if (!CheckQualifiedCaList(context)) return;
    if (!VerifyEnvelopeFile(context, envelope, kQualifiedCaPem, fo)) {
        ShowLogSelectPdfPage(view);
        return;
    }
    FoRendering rendering;
    rendering.foFile = fo;
    rendering.startErrorEntry = kErrorRendererStart;
    rendering.pages = PdfPages::WithSource;
    rendering.programFolder = context.ProgramFolder;
    // On failure the function ends without changing pages or save options.
    if (!RenderFOToPDF(view, context.XSLDirPath, rendering)) return;
    view.SelectPage(shell::kPagePdf);
    view.SetPageTabVisible(shell::kPageDocumentViewer, true);
    view.LoadSignedDataMemo(fo);
    EnableSaveOptionsSigned(view);
}

void CodApp_199_ParserXMLXSLFOPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_199_ParserXMLXSLFOPKCS7");
    // The verified content lands in W/temp.xml, which is where the shared road looks for it.
    if (VerifyEnvelopePayload(context, stream, "temp.xml") != kEnvelopeVerified) return;
    XmlThroughFoStyleSheet(context, FoRoad{});
}

void CodApp_208_ParserXMLXSLFOPKCS7NotSignedQualified(PayloadContext& context,
                                                      decoding::MemoryStream& stream) {
    LogHandler("CodApp_208_ParserXMLXSLFOPKCS7NotSignedQualified");
    shell::MainView& view = context.view();
    // This payload's own XML, in an envelope with an advanced signature: never an XML that an
    // earlier document left in the work folder.
    const fs::path envelope = context.Envelope("temp.xml.p7m");
    const fs::path xml = context.Work("temp.xml");
    // VerifyEnvelopeFile would clear this name too, but it is not reached when the CA list fails;
    // clearing here covers that exit as well.
    DiscardStale(xml);
    SaveStream(stream, envelope);
    context.CurrentDocFile = envelope.string();
    // The list and the bundle must belong together: this payload uses the advanced pair in both
    // calls, where the other envelopes here use the qualified one.
    if (!CheckAdvancedCaList(context)) return;
    if (!VerifyEnvelopeFile(context, envelope, kAdvancedCaPem, xml)) {
        ShowLogSelectPdfPage(view);
        return;
    }
    // Differs from 199 in all three settings: the log line follows the transformation, the PDF
    // pages come with the source, and messages are not processed after rendering.
    XmlThroughFoStyleSheet(context, FoRoad{false, PdfPages::WithSource, false});
}

void ParserRSA1024Pelna(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("ParserRSA1024Pelna");
    // Differs from ParserRSA1024 in the key file and in the name written, temp.xml here and
    // temp.html there. The name's extension goes with the path to the viewer.
    RsaSignedDocument(context, stream, context.RsaKeys.publicKey, "temp.xml");
}

void ParserRSA1024(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("ParserRSA1024");
    RsaSignedDocument(context, stream, context.RsaKeys.certificate, "temp.html");
}

void ParserGenericStreamPKCS7(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("ParserGenericStreamPKCS7");
    const fs::path envelope = context.Envelope("tempfile.rtf.p7m");
    const fs::path rtf = context.Work("temp.rtf");
    SaveStream(stream, envelope);
    context.CurrentDocFile = envelope.string();
    if (!CheckQualifiedCaList(context)) return;
    // A refused envelope ends here without a page change, unlike 203 and 208, which bring up the
    // log page.
    if (!VerifyEnvelopeFile(context, envelope, kQualifiedCaPem, rtf)) return;
    ShowRichText(context.view(), rtf, true);
    EnableSaveOptionsSigned(context.view());
}

// The stream is stored exactly as received and no signature is checked. Cancelling the dialog
// writes nothing, and since SaveStream throws when writing fails, the saved message appears only
// after a complete write.
void ParserGenericStream(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("ParserGenericStream");
    shell::MainView& view = context.view();
    shell::FileDialogRequest request;
    request.folder = context.XSLDirPath;
    const auto chosen = view.AskSaveFileName(request);
    if (!chosen || chosen->empty()) return;
    SaveStream(stream, *chosen);
    view.MessageBox(BoxIcon::Information,
                    chosen->string() + " " + view.Text(MessageTable::Info, kInfoSaved));
}

}  // namespace vexel::payload
