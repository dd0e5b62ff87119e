/*
 * Loads a list of documents into a grid and verifies them one at a time as the user clicks. After
 * loading, the grid is the only store: DocumentGridClick reads a row's values back from its cells
 * and hands them to VerifyReferencedDocument. That function asks for an address and folder,
 * downloads if the address is a URL, and leaves the comparison to CheckDigest. The flag column
 * holds each row's state, and context.VerifyDocsFolder carries the chosen folder from one row to
 * the next.
 */
#include "DocumentList.h"

#include <system_error>

#include "Digests.h"
#include "HandlerSteps.h"
#include "LogUtil.h"
#include "UrlRoutines.h"
#include "vexel/xml/XmlDocument.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

constexpr int kErrorOffline = 26;
constexpr int kErrorShaWrong = 30;
constexpr int kErrorCheckWrong = 31;
constexpr int kInfoAllChecked = 44;
constexpr std::string_view kSearchTitle = "Ricerca File da verificare ";

// The column constants used here must match those DocumentGridClick reads. The flag starts as
// kToBeVerified, which is what makes the row's action cell respond.
void FillRow(shell::MainView& view, int row, const ListedDocument& document) {
    view.SetGridCell(kColumnAction, row, "Verifica");
    view.SetGridCell(kColumnName, row, document.nf);
    view.SetGridCell(kColumnDigest, row, document.dv);
    view.SetGridCell(kColumnAlgorithm, row, document.da);
    view.SetGridCell(kColumnAddress, row, document.uc);
    view.SetGridCell(kColumnFlag, row, kToBeVerified);
    view.SetGridCell(kColumnEa, row, document.ea);
    view.SetGridCell(kColumnEk, row, document.ek);
}

// The folder listed documents are looked for in: the one the user chose, else the work folder
// (never the root of the file system).
fs::path DocumentsFolder(const PayloadContext& context) {
    return context.VerifyDocsFolder.empty() ? context.XSLDirPath : fs::path(context.VerifyDocsFolder);
}

// The downloaded flag changes only how a mismatch is reported, not the result. The algorithm
// follows from the length of dv, not from the list's da value.
int CheckDigest(PayloadContext& context, const std::string& fileName, const std::string& nf,
                const std::string& dv, bool downloaded) {
    shell::MainView& view = context.view();
    // The name comes from the list or the user and is about to be joined to a folder, so it is
    // checked first.
    if (!IsPlainFileName(fileName)) {
        shell::WriteLog("Msg", shell::kLogDetail, "Nome di file non valido :" + fileName);
        return kDocumentMissing;
    }
    const fs::path file = DocumentsFolder(context) / fileName;
    // Uses the variant that does not delete, so a mismatching document stays in the user's folder.
    switch (CompareSHAExist(view, file, dv)) {
        case kDigestMatches:
            view.ScriviLog("SHA del file: " + fileName + " verificato, file integro!", true);
            return kDocumentVerified;
        case kDigestMismatch:
            if (downloaded) {
                view.MessageBox(BoxIcon::Error,
                                "File: " + fileName + view.Text(MessageTable::Errors, kErrorShaWrong));
                view.ScriviLog("File: " + nf + view.Text(MessageTable::Errors, kErrorShaWrong), false);
                view.ProcessMessages();
            } else {
                const std::string text =
                    "SHA File: " + fileName + view.Text(MessageTable::Errors, kErrorCheckWrong);
                view.MessageBox(BoxIcon::Error, text);
                view.ScriviLog(text, false);
            }
            return kDocumentMismatch;
        default: return kDocumentMissing;
    }
}

}  // namespace

std::vector<ListedDocument> ReadDocumentList(const fs::path& xmlFile) {
    const auto document = platform::xml::Document::ParseFile(xmlFile);
    std::vector<ListedDocument> documents;
    // Declared outside the loop so that values carry over: if the first doc gives da and the
    // second only nf, the second is listed with the first one's da.
    ListedDocument current;
    for (const auto& node : document.Root().Children()) {
        if (node.Name() != "doc") continue;
        for (const auto& value : node.Children()) {
            const std::string name = value.Name();
            if (name == "nf") current.nf = value.Text();
            else if (name == "dv") current.dv = value.Text();
            else if (name == "da") current.da = value.Text();
            else if (name == "uc") current.uc = value.Text();
            else if (name == "ea") current.ea = value.Text();
            else if (name == "ek") current.ek = value.Text();
        }
        documents.push_back(current);
    }
    return documents;
}

void CodApp_212_Verifica_Docs(PayloadContext& context) {
    shell::WriteLog("Msg", shell::kLogEntry, "CodApp_212_Verifica_Docs");
    shell::MainView& view = context.view();
    context.VerifyDocsFolder.clear();
    // One header row and one document row; the first document fills row 1 without growing the
    // grid.
    view.SetGridSize(kGridColumns, 2);
    const char* headers[] = {"Stato", "Azione", "Nome File", "Hash", "HashVal", "URL", "FLAG"};
    for (int column = 0; column < 7; ++column) view.SetGridCell(column, 0, headers[column]);
    // Zero width hides the state codes from the user while the click handler can still read them.
    view.SetGridColumnWidth(kColumnFlag, 0);

    // A missing or unparsable list throws here, before the page is shown.
    const std::vector<ListedDocument> documents = ReadDocumentList(context.Work("temp.xml"));
    for (size_t i = 0; i < documents.size(); ++i) {
        int row = 1;
        if (i > 0) {
            // The row count is also the index of the next new row: with 2 rows, the second
            // document goes to row 2 and the grid grows to 3.
            row = view.GridRowCount();
            view.SetGridSize(kGridColumns, row + 1);
        }
        FillRow(view, row, documents[i]);
    }
    view.SetPageTabVisible(shell::kPageDocumentList, true);
    view.SelectPage(shell::kPageDocumentList);
}

int VerifyReferencedDocument(PayloadContext& context, const std::string& nf, const std::string&,
                             const std::string& dv, const std::string& uc, const std::string&,
                             const std::string&, const std::string&) {
    shell::MainView& view = context.view();
    shell::DocumentDialogRequest request;
    request.caption = std::string(kSearchTitle);
    request.label = std::string(kSearchTitle);
    request.filter = "*.*";
    request.defaultExt = "*.*";
    request.folder = context.VerifyDocsFolder;
    request.askFolder = true;
    // Joined without a separator, so uc must end in its own "/". The user sees the result as a
    // proposal, and the address in the answer is what counts.
    request.address = uc + nf;
    const shell::DocumentDialogResult answer = view.AskDocumentAddress(request);
    if (!answer.ok) return kDocumentCancelled;
    const std::string& address = answer.address;
    // Stored before the download and the check, because DocumentsFolder reads it in both. An empty
    // answer keeps the earlier choice.
    if (!answer.folder.empty()) context.VerifyDocsFolder = answer.folder;

    if (!address.empty() && shell::IsValidURL(address)) {
        // Asked only on the download path, so local documents can be verified offline.
        if (!InternetAvailable(context)) {
            view.ShowTableMessage(BoxIcon::Warning, MessageTable::Errors, kErrorOffline);
            return kDocumentDownloadFailed;
        }
        const std::string fileName = shell::ExtractURLFileName(address);
        // The name taken from the URL becomes part of the target path, so it is checked before
        // anything is written.
        if (!IsPlainFileName(fileName)) return kDocumentDownloadFailed;
        if (!view.DownloadSecureBlackBox(address, DocumentsFolder(context) / fileName))
            return kDocumentDownloadFailed;
        return CheckDigest(context, fileName, nf, dv, true);
    }
    // Only the last component of a local address is used: "sub/a.pdf" is looked for as "a.pdf" in
    // DocumentsFolder.
    return CheckDigest(context, fs::path(address).filename().string(), nf, dv, false);
}

void DocumentGridClick(PayloadContext& context, int column, int row, bool singleCell) {
    shell::MainView& view = context.view();
    // Row 0 holds the headers and is never verified.
    if (singleCell && column == kColumnAction && row > 0 && row < view.GridRowCount()) {
        const std::string state = view.GridCell(kColumnFlag, row);
        // A row already marked kVerified is not checked again.
        if (state == kToBeVerified || state == kVerificationFailed) {
            const int result = VerifyReferencedDocument(
                context, view.GridCell(kColumnName, row), view.GridCell(kColumnAlgorithm, row),
                view.GridCell(kColumnDigest, row), view.GridCell(kColumnAddress, row),
                view.GridCell(kColumnEa, row), view.GridCell(kColumnEk, row),
                context.VerifyDocsFolder);
            // Every other result, cancelling included, marks the row as failed; its action text
            // stays, so a further click tries again.
            if (result != kDocumentVerified) {
                view.SetGridCell(kColumnFlag, row, kVerificationFailed);
            } else {
                view.SetGridCell(kColumnFlag, row, kVerified);
                view.SetGridCell(kColumnAction, row, "");
            }
        }
    }
    view.Repaint();
    // Runs after every click, whichever cell was hit, and stops at the first row not yet verified.
    for (int r = 1; r < view.GridRowCount(); ++r)
        if (view.GridCell(kColumnFlag, r) != kVerified) return;
    view.ShowTableMessage(BoxIcon::Information, MessageTable::Info, kInfoAllChecked);
}

}  // namespace vexel::payload
