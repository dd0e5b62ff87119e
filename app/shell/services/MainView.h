// The main window as the decoding and payload code see it. The window itself lives in the user
// interface; code below it reaches pages, viewers, the message log, the certificate tree, the
// document-list grid, dialogs and message boxes only through this face, so it runs headless in
// tests against testing/RecordingMainView.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "MessageTables.h"

namespace vexel::shell {

// Pages of the main window's page control, by index.
inline constexpr int kPagePreview = 0;
inline constexpr int kPagePdf = 1;
inline constexpr int kPageBrowser = 2;
inline constexpr int kPageRichEdit = 3;
inline constexpr int kPageLog = 4;  // message log and certificate tree
inline constexpr int kPageDocumentViewer = 5;
inline constexpr int kPageSignedData = 6;
inline constexpr int kPageHtmlViewer = 7;
inline constexpr int kPageImageCompare = 8;
inline constexpr int kPageAlert = 9;
inline constexpr int kPageDocumentList = 10;
inline constexpr int kPageCount = 11;

// Save modes of the save group, by item index.
inline constexpr int kSaveAll = 0;
inline constexpr int kSaveP7m = 1;
inline constexpr int kSaveData = 2;

// Node record of the certificate tree: column "Campo" and column "Valore".
struct TTreeData {
    std::string FCaption;
    std::string FColumn1;
};

// A node of the certificate tree; kNoTreeNode adds at the top level.
using TreeNode = int;
inline constexpr TreeNode kNoTreeNode = -1;

// Answers of the update-choice window.
inline constexpr int kUpdateChoiceCancel = 0;
inline constexpr int kUpdateChoiceDownload = 1;
inline constexpr int kUpdateChoiceWebSite = 2;

// Font colours of the message log.
enum class LogColour { Black, Blue };

enum class BoxIcon { None, Error, Warning, Information, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// The open and save dialogs of the main window.
struct FileDialogRequest {
    std::string title;
    std::filesystem::path folder;  // starting folder; empty for the current folder
    std::string fileName;          // proposed name
    std::string filter;            // "Label|*.a;*.b|Label|*.c"
    std::string defaultExt;
};

// The style-sheet address dialog: OK or Cancel, the address box, and the file the user picked
// with "Seleziona File" (empty when none).
struct StyleSheetDialogRequest {
    std::string caption;
    std::string label;
    std::string address;
};
struct StyleSheetDialogResult {
    bool ok = false;
    std::string address;
    std::string pickedFile;
};

// The document search dialog and the values it shares with its caller.
struct DocumentDialogRequest {
    std::string caption;
    std::string label;
    std::string address;
    std::string filter;      // CheckFileFilter
    std::string defaultExt;  // CheckFileDefaultExt
    std::string folder;      // CheckFileFolder
    bool askFolder = true;   // CheckFileAskFolder
};
struct DocumentDialogResult {
    bool ok = false;
    std::string address;
    std::string folder;
    bool askFolder = true;
};

class MainView {
  public:
    virtual ~MainView() = default;

    // Lets the window's message loop run once: paints and queued commands (Clear among them).
    virtual void ProcessMessages() = 0;

    // Pages. A page is shown when both its tab and its sheet are visible; a selected page is
    // displayed even when its tab is hidden.
    virtual int PageCount() const = 0;
    virtual void SetPageTabVisible(int page, bool visible) = 0;
    virtual void SetPageSheetVisible(int page, bool visible) = 0;
    virtual bool PageTabVisible(int page) const = 0;
    virtual bool PageSheetVisible(int page) const = 0;
    virtual void SelectPage(int page) = 0;
    virtual int ActivePage() const = 0;
    virtual void Repaint() = 0;

    // Status bar and progress bar (0 to 100).
    virtual void SetStatusText(std::string_view text) = 0;
    virtual void SetProgress(int position) = 0;

    // The message log of page 4: one line per call, ticked for success or progress.
    virtual void ScriviLog(std::string_view text, bool ticked) = 0;
    virtual void ClearMessageLog() = 0;
    // The font colour of the message log lines written from now on (black at start).
    virtual void SetMessageLogColour(LogColour colour) = 0;

    // The caption of a page's tab.
    virtual void SetPageCaption(int page, std::string_view caption) = 0;

    // The certificate tree under the message log; returns the new node.
    virtual TreeNode AddVSTStructure(TreeNode parent, const TTreeData& record) = 0;
    virtual void ClearCertificateTree() = 0;
    // Expands every node of the certificate tree.
    virtual void ExpandCertificateTree() = 0;

    // The document-list grid of page 10.
    virtual void SetGridSize(int columns, int rows) = 0;
    virtual int GridColumnCount() const = 0;
    virtual int GridRowCount() const = 0;
    virtual void SetGridCell(int column, int row, std::string_view text) = 0;
    virtual std::string GridCell(int column, int row) const = 0;
    virtual void SetGridColumnWidth(int column, int width) = 0;

    // Viewers.
    virtual void LoadAndViewPDF(const std::filesystem::path& file) = 0;
    virtual void ShowWindowBrowserForHTML() = 0;
    virtual void NavigateBrowser(std::string_view target) = 0;                        // page 2
    virtual void NavigateAlertBrowser(std::string_view target) = 0;                   // page 9
    virtual void LoadHtmlViewer(const std::filesystem::path& file) = 0;               // page 7
    virtual void LoadRichEdit(const std::filesystem::path& file, bool richText) = 0;  // page 3
    virtual void LoadSignedDataMemo(const std::filesystem::path& file) = 0;           // page 6
    virtual void ShowNotice(std::string_view page) = 0;  // the notice window

    // The last line of the message log gets its check mark; nothing when the log is empty.
    virtual void TickLastLogLine() = 0;

    // Print button and save controls.
    virtual void SetPrintEnabled(bool enabled) = 0;
    virtual void SetSaveControlsEnabled(bool enabled) = 0;
    virtual void SetSaveModeEnabled(int item, bool enabled) = 0;
    virtual void CheckSaveMode(int item) = 0;

    // Modal message box; closing it without a button gives the default answer.
    virtual BoxAnswer MessageBox(BoxIcon icon, std::string_view text,
                                 BoxButtons buttons = BoxButtons::Ok,
                                 BoxAnswer defaultAnswer = BoxAnswer::Ok) = 0;

    // Dialogs; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> AskOpenFileName(const FileDialogRequest& r) = 0;
    virtual std::optional<std::filesystem::path> AskSaveFileName(const FileDialogRequest& r) = 0;
    virtual StyleSheetDialogResult AskStyleSheetAddress(const StyleSheetDialogRequest& r) = 0;
    virtual DocumentDialogResult AskDocumentAddress(const DocumentDialogRequest& r) = 0;

    // The update-choice window, modal: kUpdateChoiceDownload, kUpdateChoiceWebSite, or
    // kUpdateChoiceCancel (also when the user closes it without a button, at every showing).
    virtual int AskUpdateChoice() = 0;

    // Every download of the program: true only for HTTP status 200; after false the message
    // has been shown and the partial file removed.
    virtual bool DownloadSecureBlackBox(std::string_view url,
                                        const std::filesystem::path& destination) = 0;

    // The message tables of the language in use.
    virtual const MessageTables& Messages() const = 0;

    // Entry index of a table.
    const std::string& Text(MessageTable table, int index) const;

    // A one-button box with entry index of a table, line breaks expanded.
    void ShowTableMessage(BoxIcon icon, MessageTable table, int index);
};

}  // namespace vexel::shell
