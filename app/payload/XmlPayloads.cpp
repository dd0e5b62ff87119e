/*
 * Takes an XML payload from its stream to the screen: it is written to the work folder, out of its
 * envelope when signed, then checked together with its style sheet and displayed. The handlers
 * differ in order. 195 first tries to obtain the style sheet and verifies digests only if that did
 * not settle the display; 192 verifies the document, then the style sheet, and calls CheckSXSL
 * last; 207 lets one CheckXSL result choose the display. Counts from VerifyXML pass through
 * Classify, and the handlers share the context's work folder, current document and view.
 */
#include "XmlPayloads.h"

#include <optional>
#include <set>
#include <string>

#include "ConfinedPaths.h"
#include "GlobalDefinitions.h"
#include "HandlerSteps.h"
#include "PagePresentation.h"
#include "ReferencedFiles.h"
#include "Rendering.h"
#include "StyleSheetAcquisition.h"
#include "StyleSheetReferences.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

// Positions in the view's message tables. The kError and kInfo values index separate tables, which
// is why 0 occurs in both.
constexpr int kErrorUnmanageable = 0;
constexpr int kErrorHashProblem = 6;
constexpr int kErrorAssociatedMissing = 7;
constexpr int kErrorDecompress = 10;
constexpr int kInfoIntegrityPassed = 0;
constexpr int kInfoDecoded = 8;
constexpr int kInfoStartChecking = 24;
constexpr std::string_view kNoDigestLine = "XSL non verificabile per mancanza di Message Digest!";
constexpr std::string_view kUnverifiableLine = "XSL non verificabile!";

// A reference chain longer than this is taken as a loop.
constexpr int kMaxReferenceChain = 1000;

std::string ErrorText(shell::MainView& view, int entry) {
    return view.Text(MessageTable::Errors, entry);
}
std::string InfoText(shell::MainView& view, int entry) {
    return view.Text(MessageTable::Info, entry);
}

void LogStartChecking(shell::MainView& view) {
    view.ScriviLog(InfoText(view, kInfoStartChecking), true);
}

// Outcome of VerifyXML reported as the XML roads do; true when the road goes on.
enum class DigestOutcome { Missing, Mismatch, Unpinned, Verified };

// kReferenceMissing is tested before the general negative case, so a missing file is told apart
// from a failed digest. Otherwise -1 would mean Mismatch, 0 Unpinned (nothing pinned) and 2
// Verified.
DigestOutcome Classify(int count) {
    if (count == kReferenceMissing) return DigestOutcome::Missing;
    if (count < 0) return DigestOutcome::Mismatch;
    return count == 0 ? DigestOutcome::Unpinned : DigestOutcome::Verified;
}

// The log line is the same one ReportMismatch writes; only the box tells the user that a file is
// missing and not altered.
void ReportMissing(shell::MainView& view) {
    view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorAssociatedMissing);
    view.ScriviLog(ErrorText(view, kErrorHashProblem), false);
}

void ReportMismatch(shell::MainView& view) {
    view.ScriviLog(ErrorText(view, kErrorHashProblem), false);
    view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorHashProblem);
}

// VerifyXML of the style sheet an XML names (W/name.xsl); a name that leads outside the work
// folder, or a style sheet that is not there, counts as missing.
int VerifyStyleSheet(PayloadContext& context, const fs::path& xmlFile) {
    std::string name;
    ParserSXMLforSXSLFileName(xmlFile, name);
    // The parsed name was cut before its extension, so it is put back here: style/form becomes
    // style/form.xsl in the work folder.
    const auto styleSheet = ResolveReference(context.XSLDirPath, context.XSLDirPath, name + ".xsl");
    std::error_code error;
    // The overload with an error code does not throw, so a path that cannot be examined also
    // counts as missing.
    if (!styleSheet || !fs::is_regular_file(*styleSheet, error)) return kReferenceMissing;
    return VerifyXML(context.view(), context.XSLDirPath, *styleSheet);
}

void ShowSource(PayloadContext& context, const fs::path& file) {
    ShowSignedSource(context.view(), file);
}

// The files each verified file pins, one after the other, as long as each verifies.
void WalkReferences(PayloadContext& context, const fs::path& xmlFile) {
    // Starts from the style sheet, which the caller has already verified, and moves from file to
    // file: verify the current reference, log it, then ask FindVerifiedReference for the next one.
    // Nothing is returned; the outcome shows only in the log.
    shell::MainView& view = context.view();
    std::string name;
    ParserSXMLforSXSLFileName(xmlFile, name);
    const auto styleSheet = ResolveReference(context.XSLDirPath, context.XSLDirPath, name + ".xsl");
    if (!styleSheet) return;
    std::string reference = FindVerifiedReference(view, context.XSLDirPath, *styleSheet);
    std::set<std::string> visited;
    // An empty reference ends the walk. The step limit bounds a chain whose names keep differing,
    // which the visited set alone would not stop.
    for (int step = 0; !reference.empty() && step < kMaxReferenceChain; ++step) {
        // If the style sheet pins A, A pins B and B pins A, then A and B are each verified once
        // and the second A ends the walk without a log line.
        if (!visited.insert(reference).second) return;  // a file pinning an earlier one
        const int count = VerifyXML(view, context.XSLDirPath, reference);
        const std::string shown = fs::path(reference).filename().string();
        if (count < 0) {
            view.ScriviLog(shown + ": " + ErrorText(view, kErrorHashProblem), false);
            return;
        }
        // A count of 0 means this file pins nothing further, so the chain has reached its regular
        // end.
        if (count == 0) {
            view.ScriviLog("Verifica terminata.", true);
            return;
        }
        view.ScriviLog(shown + ": " + InfoText(view, kInfoIntegrityPassed), true);
        reference = FindVerifiedReference(view, context.XSLDirPath, reference);
    }
}

// The last step for those outcomes of CodApp_195_ParserSXMLSXSLPKCS7 that leave its switches by
// break; the branches that return early choose their own display.
void ClosingDisplay(PayloadContext& context, const fs::path& xml) {
    shell::MainView& view = context.view();
    if (context.UseInternalHTMLViewer) {
        view.SetPageTabVisible(shell::kPageHtmlViewer, true);
        view.LoadSignedDataMemo(xml);
        RenderXMLToHTMLViewer(view, context.XSLDirPath, xml.filename().string());
    } else {
        ShowSource(context, xml);
    }
    EnableSaveOptionsDefault(view);
}

}  // namespace

bool CodApp_195_ParserSXMLSXSLPKCS7(PayloadContext& context, decoding::MemoryStream& stream,
                                    bool isSigned) {
    LogHandler("CodApp_195_ParserSXMLSXSLPKCS7");
    shell::MainView& view = context.view();
    const fs::path xml = context.Work("temp.xml");
    if (isSigned) {
        // The only place this handler returns false: the envelope did not verify, and no
        // style-sheet work has begun.
        if (VerifyEnvelopePayload(context, stream, "temp.xml") != kEnvelopeVerified) return false;
    } else {
        SaveStream(stream, xml);
    }
    LogStartChecking(view);

    // Failed and obtained are settled in the two branches below. What goes on to VerifyXML is a
    // style sheet already present, or an XML that names none.
    const int styleSheet = CheckXSL(context, xml);
    if (styleSheet == kXslFailed) {
        ShowSource(context, xml);
        view.ScriviLog(std::string(kUnverifiableLine), true);
        ShowLogSelectPdfPage(view);
        EnableSaveOptionsAll(view);
        return true;
    }
    // No VerifyXML is needed on this road: obtaining the style sheet includes the check of its
    // zipped digest when the XML gives one.
    if (styleSheet == kXslObtained) {
        if (context.UseInternalHTMLViewer) {
            view.LoadSignedDataMemo(xml);
            RenderXMLToHTMLViewer(view, context.XSLDirPath, "temp.xml");
        } else {
            NavigateDocument(view, false, xml);
            view.LoadSignedDataMemo(xml);
        }
        EnableSaveOptionsDefault(view);
        return true;
    }

    // Missing returns at once with only the report, while Mismatch reports and then still reaches
    // ClosingDisplay, so the user sees the XML next to the error.
    switch (Classify(VerifyXML(view, context.XSLDirPath, xml))) {
        case DigestOutcome::Missing: ReportMissing(view); return true;
        case DigestOutcome::Mismatch: ReportMismatch(view); break;
        case DigestOutcome::Unpinned:
            // The style sheet is looked up again to separate the two results that can arrive here.
            // With kXslNoStyleSheet there is no page to navigate to, and ClosingDisplay alone
            // shows the XML.
            if (CheckXSL(context, xml) == kXslPresentUnverified) {
                NavigateDocument(view, context.UseInternalHTMLViewer, xml);
                ShowSource(context, xml);
                view.ScriviLog(std::string(kNoDigestLine), true);
            }
            break;
        case DigestOutcome::Verified:
            view.ScriviLog("XML: " + InfoText(view, kInfoDecoded), true);
            // The style sheet's turn comes only after the XML's own pins matched. Here Unpinned
            // means that the style sheet pins no further files, so it is shown without a walk.
            switch (Classify(VerifyStyleSheet(context, xml))) {
                case DigestOutcome::Missing: ReportMissing(view); return true;
                case DigestOutcome::Mismatch: ReportMismatch(view); break;
                case DigestOutcome::Unpinned:
                    NavigateDocument(view, context.UseInternalHTMLViewer, xml);
                    ShowSource(context, xml);
                    break;
                case DigestOutcome::Verified:
                    view.ScriviLog("XSL: " + InfoText(view, kInfoDecoded), true);
                    // Both digests held, yet the style sheet must also still be found in place.
                    // Any other result brings up the error box and the bare source.
                    if (CheckXSL(context, xml) != kXslPresentUnverified) {
                        view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors,
                                              kErrorUnmanageable);
                        ShowSource(context, xml);
                    } else {
                        // The walk runs before the page is shown, so its log lines are written by
                        // the time the document appears.
                        WalkReferences(context, xml);
                        NavigateDocument(view, context.UseInternalHTMLViewer, xml);
                        ShowSource(context, xml);
                    }
                    break;
            }
            break;
    }
    ClosingDisplay(context, xml);
    return true;
}

void CodApp_192_ParserSXMLSXSL(PayloadContext& context, decoding::MemoryStream& stream) {
    LogHandler("CodApp_192_ParserSXMLSXSL");
    shell::MainView& view = context.view();
    const fs::path sxml = context.Work("temp.sxml");
    SaveStream(stream, sxml);
    context.CurrentDocFile = sxml.string();
    LogStartChecking(view);

    // Called only with Missing or Mismatch, so the else branch stands for Mismatch alone.
    const auto reportFailure = [&](DigestOutcome outcome) {
        if (outcome == DigestOutcome::Missing)
            ReportMissing(view);
        else
            ReportMismatch(view);
    };
    const auto showWithSource = [&] {
        NavigateDocument(view, context.UseInternalHTMLViewer, sxml);
        view.SetPageTabVisible(shell::kPageDocumentViewer, true);
        view.LoadSignedDataMemo(sxml);
    };

    // Stricter than the 195 road: a missing or mismatched file ends the handler here with the
    // report and no display of the document.
    const DigestOutcome document = Classify(VerifyXML(view, context.XSLDirPath, sxml));
    if (document == DigestOutcome::Missing || document == DigestOutcome::Mismatch) {
        reportFailure(document);
        return;
    }
    // Without pins there is nothing to hold the style sheet against, so the document is shown
    // without the style-sheet checks and without filling the source memo.
    if (document == DigestOutcome::Unpinned) {
        NavigateDocument(view, context.UseInternalHTMLViewer, sxml);
        return;
    }
    view.ScriviLog("SXML: " + InfoText(view, kInfoDecoded), true);
    view.ShowTableMessage(BoxIcon::Information, MessageTable::Info, kInfoDecoded);
    const DigestOutcome styleSheet = Classify(VerifyStyleSheet(context, sxml));
    if (styleSheet == DigestOutcome::Missing || styleSheet == DigestOutcome::Mismatch) {
        reportFailure(styleSheet);
        return;
    }
    if (styleSheet == DigestOutcome::Unpinned) {
        showWithSource();
        return;
    }
    view.ScriviLog("SXSL: " + InfoText(view, kInfoDecoded), true);
    view.ShowTableMessage(BoxIcon::Information, MessageTable::Info, kInfoDecoded);
    // Only kSxslVerified passes. kSxslNoDigest, like kSxslFailed, ends in the error box although
    // both VerifyXML checks succeeded.
    if (CheckSXSL(context, sxml) != kSxslVerified) {
        view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorDecompress);
        return;
    }
    showWithSource();
}

void CodApp_207_ParserSXMLSXSLPKCS7NotSignedQualified(PayloadContext& context,
                                                      decoding::MemoryStream& stream,
                                                      bool isSigned) {
    LogHandler("CodApp_207_ParserSXMLSXSLPKCS7NotSignedQualified");
    shell::MainView& view = context.view();
    const fs::path xml = context.Work("temp.xml");
    if (isSigned) {
        const fs::path envelope = context.Envelope("temp.xml.p7m");
        SaveStream(stream, envelope);
        context.CurrentDocFile = envelope.string();
        // The CA list has to be accepted before the envelope is verified, because the envelope is
        // checked against kAdvancedCaPem. By now the envelope is saved and set as the current
        // document, and both stay so after a refusal.
        if (!CheckAdvancedCaList(context)) return;
        if (!VerifyEnvelopeFile(context, envelope, kAdvancedCaPem, xml)) {
            ShowLogSelectPdfPage(view);
            return;
        }
    } else {
        SaveStream(stream, xml);
        context.CurrentDocFile = context.Envelope("temp.xml").string();
    }
    LogStartChecking(view);
    // This single result decides the whole display; neither VerifyXML nor the reference walk is
    // used on this road.
    switch (CheckXSL(context, xml)) {
        case kXslPresentUnverified:
            NavigateDocument(view, context.UseInternalHTMLViewer, xml);
            ShowSource(context, xml);
            view.ScriviLog(std::string(kNoDigestLine), true);
            break;
        case kXslFailed:
            ShowSource(context, xml);
            view.ScriviLog(std::string(kUnverifiableLine), true);
            ShowLogSelectPdfPage(view);
            EnableSaveOptionsAll(view);
            break;
        case kXslObtained:
            view.SetPageTabVisible(shell::kPageSignedData, true);
            // Both viewers get the source in the memo. The internal one also brings the
            // signed-data page to the front after rendering.
            if (context.UseInternalHTMLViewer) {
                view.LoadSignedDataMemo(xml);
                RenderXMLToHTMLViewer(view, context.XSLDirPath, "temp.xml");
                view.SelectPage(shell::kPageSignedData);
            } else {
                NavigateDocument(view, false, xml);
                view.LoadSignedDataMemo(xml);
            }
            EnableSaveOptionsDefault(view);
            break;
        default: break;
    }
}

}  // namespace vexel::payload
