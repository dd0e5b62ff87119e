// A main window without a window: it keeps the state the calls leave behind, records every
// call in order, and answers boxes, dialogs and downloads from scripted queues.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MainView.h"

namespace vexel::shell::testing {

// Carries its own tick and colour beside the text, so a test can check how a line looks in the end
// and not only how it was first written.
struct LogLine {
    std::string text;
    bool ticked = false;
    LogColour colour = LogColour::Black;
};

// Keeps the parent's handle instead of nested children: the tree stays a flat list, and its shape
// is found by following parents. The default, kNoTreeNode, marks a node without a parent.
struct RecordedTreeNode {
    TreeNode parent = kNoTreeNode;
    TTreeData data;
};

// Owns its text, because MessageBox is handed a string_view whose characters may be gone by the
// time a test looks at the box.
struct RecordedBox {
    BoxIcon icon = BoxIcon::None;
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
};

// The state and the answer queues are public on purpose: a test fills the queues before the call
// that needs them, reads the state afterwards, and may clear a list such as boxes between two
// cases that share one view.
class RecordingMainView : public MainView {
  public:
    // Starts with the English tables, every page shown, page 0 selected.
    RecordingMainView();
    // Explicit, so that a MessageTables does not turn into a whole view by an implicit conversion.
    explicit RecordingMainView(MessageTables tables);

    // --- MainView
    void ProcessMessages() override;
    int PageCount() const override;
    void SetPageTabVisible(int page, bool visible) override;
    void SetPageSheetVisible(int page, bool visible) override;
    bool PageTabVisible(int page) const override;
    bool PageSheetVisible(int page) const override;
    void SelectPage(int page) override;
    int ActivePage() const override;
    void Repaint() override;
    void SetStatusText(std::string_view text) override;
    void SetProgress(int position) override;
    void ScriviLog(std::string_view text, bool ticked) override;
    void ClearMessageLog() override;
    void SetMessageLogColour(LogColour colour) override;
    void SetPageCaption(int page, std::string_view caption) override;
    TreeNode AddVSTStructure(TreeNode parent, const TTreeData& record) override;
    void ClearCertificateTree() override;
    void ExpandCertificateTree() override;
    void SetGridSize(int columns, int rows) override;
    int GridColumnCount() const override;
    int GridRowCount() const override;
    void SetGridCell(int column, int row, std::string_view text) override;
    std::string GridCell(int column, int row) const override;
    void SetGridColumnWidth(int column, int width) override;
    void LoadAndViewPDF(const std::filesystem::path& file) override;
    void ShowWindowBrowserForHTML() override;
    void NavigateBrowser(std::string_view target) override;
    void NavigateAlertBrowser(std::string_view target) override;
    void LoadHtmlViewer(const std::filesystem::path& file) override;
    void LoadRichEdit(const std::filesystem::path& file, bool richText) override;
    void LoadSignedDataMemo(const std::filesystem::path& file) override;
    void ShowNotice(std::string_view page) override;
    void TickLastLogLine() override;
    void SetPrintEnabled(bool enabled) override;
    void SetSaveControlsEnabled(bool enabled) override;
    void SetSaveModeEnabled(int item, bool enabled) override;
    void CheckSaveMode(int item) override;
    BoxAnswer MessageBox(BoxIcon icon, std::string_view text, BoxButtons buttons,
                         BoxAnswer defaultAnswer) override;
    std::optional<std::filesystem::path> AskOpenFileName(const FileDialogRequest& r) override;
    std::optional<std::filesystem::path> AskSaveFileName(const FileDialogRequest& r) override;
    StyleSheetDialogResult AskStyleSheetAddress(const StyleSheetDialogRequest& r) override;
    DocumentDialogResult AskDocumentAddress(const DocumentDialogRequest& r) override;
    int AskUpdateChoice() override;
    bool DownloadSecureBlackBox(std::string_view url,
                                const std::filesystem::path& destination) override;
    const MessageTables& Messages() const override;

    // --- scripting: answers are taken from the front; an empty queue gives the default
    // answer of a box, a cancelled dialog, and a failed download.
    std::deque<BoxAnswer> boxAnswers;
    // An entry of nullopt scripts a cancelled dialog, so a cancel can also be placed between two
    // chosen files.
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::deque<StyleSheetDialogResult> styleSheetAnswers;
    std::deque<DocumentDialogResult> documentAnswers;
    std::deque<int> updateChoices;
    // Runs the download; returns its result. Unset: every download fails.
    std::function<bool(std::string_view url, const std::filesystem::path& destination)> downloader;
    // Runs inside every ProcessMessages, to play a command that arrives meanwhile.
    std::function<void()> onProcessMessages;

    void SetMessages(MessageTables tables);

    // --- what the calls left behind
    std::vector<std::string> calls;  // every call, e.g. "SelectPage 4"
    // Lets a test show that a long operation kept the window live, by expecting a count above 1.
    int processMessagesCount = 0;
    int repaintCount = 0;
    // The braces start each entry at false, so the promise that every page is shown rests on the
    // constructors filling both arrays.
    std::array<bool, kPageCount> tabVisible{};
    // Kept apart from tabVisible because MainView switches the two separately; ShownPages needs
    // both to be true for the same page.
    std::array<bool, kPageCount> sheetVisible{};
    int activePage = 0;
    std::string statusText;
    int progress = 0;
    std::vector<LogLine> messageLog;
    // The view's own colour, apart from LogLine::colour, so the two can differ once a line has
    // been written.
    LogColour logColour = LogColour::Black;
    std::array<std::string, kPageCount> pageCaptions{};
    std::vector<RecordedTreeNode> certificateTree;
    int treeExpandCount = 0;
    // The row comes first here although SetGridCell takes the column first: the cell of column 2,
    // row 0 is grid[0][2].
    std::vector<std::vector<std::string>> grid;  // [row][column]
    // A map, so a column can be without a width. Look one up with find or count, since operator[]
    // would insert a width of 0.
    std::map<int, int> gridColumnWidths;
    std::filesystem::path pdfFile;
    std::string browserTarget;
    std::string alertTarget;
    std::filesystem::path htmlViewerFile;
    std::filesystem::path richEditFile;
    bool richEditIsRichText = false;
    std::filesystem::path signedDataFile;
    std::vector<std::string> notices;
    bool printEnabled = false;
    bool saveControlsEnabled = false;
    // Items 0 to 2 are the valid indexes. They start enabled, unlike printEnabled and
    // saveControlsEnabled.
    std::array<bool, 3> saveModeEnabled{true, true, true};
    // -1 lies outside the item indexes and means that no mode has been checked yet.
    int checkedSaveMode = -1;
    std::vector<RecordedBox> boxes;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<StyleSheetDialogRequest> styleSheetRequests;
    std::vector<DocumentDialogRequest> documentRequests;
    std::vector<std::pair<std::string, std::filesystem::path>> downloads;

    // Pages whose tab and sheet are both visible, in index order.
    std::vector<int> ShownPages() const;

  private:
    // Guards the page arrays, whose operator[] does not check its index. It is const so that
    // queries such as PageTabVisible can use it too.
    void CheckPage(int page) const;
    // Not const, and calls is not mutable, so const queries such as ActivePage cannot add an entry
    // through it.
    void Record(std::string call);
    MessageTables tables_;
    // Needed beside grid: with 5 columns and 0 rows there is no row whose length could give the 5.
    int gridColumns_ = 0;
};

}  // namespace vexel::shell::testing
