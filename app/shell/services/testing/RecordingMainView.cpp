/*
 * Stands in for the main window in tests: it keeps what it is told in plain fields and writes the
 * actions as text lines into calls, in the order they arrive. Questions to the user are answered
 * from queues that a test fills beforehand, with a fallback once a queue is empty. Page numbers
 * are checked before any state changes, so a bad index throws and leaves no record. Hooks for
 * message processing and downloads let a test run its own code at those points.
 */
#include "RecordingMainView.h"

#include <stdexcept>

namespace vexel::shell::testing {

namespace {

std::string Flag(bool value) { return value ? "1" : "0"; }

// Answers are used up in the order they were queued. An empty queue is no error: the fallback is
// returned, so a test scripts only the answers it cares about.
template <typename T>
T TakeFront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

RecordingMainView::RecordingMainView() : RecordingMainView(LoadLocalize("EN")) {}

// All tabs and sheets start visible, so a test sees the effect of code that hides pages.
RecordingMainView::RecordingMainView(MessageTables tables) : tables_(std::move(tables)) {
    tabVisible.fill(true);
    sheetVisible.fill(true);
}

// Assigns in place, so a reference obtained earlier from Messages() shows the new tables.
void RecordingMainView::SetMessages(MessageTables tables) { tables_ = std::move(tables); }

const MessageTables& RecordingMainView::Messages() const { return tables_; }

void RecordingMainView::Record(std::string call) { calls.push_back(std::move(call)); }

void RecordingMainView::CheckPage(int page) const {
    if (page < 0 || page >= kPageCount)
        throw std::out_of_range("page index " + std::to_string(page));
}

// The hook runs after the count and the record, so calls it makes on the view appear behind
// "ProcessMessages" in the list.
void RecordingMainView::ProcessMessages() {
    ++processMessagesCount;
    Record("ProcessMessages");
    if (onProcessMessages) onProcessMessages();
}

int RecordingMainView::PageCount() const { return kPageCount; }

void RecordingMainView::SetPageTabVisible(int page, bool visible) {
    CheckPage(page);
    tabVisible[static_cast<size_t>(page)] = visible;
    Record("SetPageTabVisible " + std::to_string(page) + " " + Flag(visible));
}

void RecordingMainView::SetPageSheetVisible(int page, bool visible) {
    CheckPage(page);
    sheetVisible[static_cast<size_t>(page)] = visible;
    Record("SetPageSheetVisible " + std::to_string(page) + " " + Flag(visible));
}

bool RecordingMainView::PageTabVisible(int page) const {
    CheckPage(page);
    return tabVisible[static_cast<size_t>(page)];
}

bool RecordingMainView::PageSheetVisible(int page) const {
    CheckPage(page);
    return sheetVisible[static_cast<size_t>(page)];
}

// Selects by index alone; a page whose tab or sheet is hidden can become the active one.
void RecordingMainView::SelectPage(int page) {
    CheckPage(page);
    activePage = page;
    Record("SelectPage " + std::to_string(page));
}

int RecordingMainView::ActivePage() const { return activePage; }

void RecordingMainView::Repaint() {
    ++repaintCount;
    Record("Repaint");
}

void RecordingMainView::SetStatusText(std::string_view text) {
    statusText = text;
    Record("SetStatusText " + statusText);
}

void RecordingMainView::SetProgress(int position) {
    progress = position;
    Record("SetProgress " + std::to_string(position));
}

void RecordingMainView::ScriviLog(std::string_view text, bool ticked) {
    // Each line keeps the colour set at this moment, so a later SetMessageLogColour affects only
    // new lines.
    messageLog.push_back({std::string(text), ticked, logColour});
    Record("ScriviLog " + Flag(ticked) + " " + std::string(text));
}

void RecordingMainView::TickLastLogLine() {
    // With an empty log there is nothing to tick, but the call is still recorded.
    if (!messageLog.empty()) messageLog.back().ticked = true;
    Record("TickLastLogLine");
}

void RecordingMainView::ClearMessageLog() {
    messageLog.clear();
    Record("ClearMessageLog");
}

void RecordingMainView::SetMessageLogColour(LogColour colour) {
    logColour = colour;
    Record(std::string("SetMessageLogColour ") + (colour == LogColour::Blue ? "blue" : "black"));
}

void RecordingMainView::SetPageCaption(int page, std::string_view caption) {
    CheckPage(page);
    pageCaptions[static_cast<size_t>(page)] = std::string(caption);
    Record("SetPageCaption " + std::to_string(page) + " " + std::string(caption));
}

// A node's number is its index in certificateTree: the first gets 0, and a child of it passes 0 as
// parent. The parent has to be kNoTreeNode or an existing number, so parents always stand before
// their children.
TreeNode RecordingMainView::AddVSTStructure(TreeNode parent, const TTreeData& record) {
    if (parent != kNoTreeNode && (parent < 0 || parent >= static_cast<int>(certificateTree.size())))
        throw std::out_of_range("tree node " + std::to_string(parent));
    certificateTree.push_back({parent, record});
    Record("AddVSTStructure " + std::to_string(parent) + " " + record.FCaption + " | " +
           record.FColumn1);
    return static_cast<TreeNode>(certificateTree.size() - 1);
}

void RecordingMainView::ClearCertificateTree() {
    // Numbering starts again at 0, so node numbers handed out earlier must not be used afterwards.
    certificateTree.clear();
    Record("ClearCertificateTree");
}

void RecordingMainView::ExpandCertificateTree() {
    ++treeExpandCount;
    Record("ExpandCertificateTree");
}

void RecordingMainView::SetGridSize(int columns, int rows) {
    if (columns < 0 || rows < 0) throw std::out_of_range("grid size");
    // Resizing keeps the texts of cells that still fit and drops the others; new cells start
    // empty.
    grid.resize(static_cast<size_t>(rows));
    for (auto& row : grid) row.resize(static_cast<size_t>(columns));
    // Stored separately because a grid without rows has no row from which to read the column
    // count.
    gridColumns_ = columns;
    Record("SetGridSize " + std::to_string(columns) + " " + std::to_string(rows));
}

int RecordingMainView::GridColumnCount() const { return gridColumns_; }

int RecordingMainView::GridRowCount() const { return static_cast<int>(grid.size()); }

void RecordingMainView::SetGridCell(int column, int row, std::string_view text) {
    // The row is the outer index. In a grid of 2 columns and 3 rows the last cell is column 1, row
    // 2; at() throws std::out_of_range beyond that, also for a negative index, which becomes a
    // huge number when cast.
    grid.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
    Record("SetGridCell " + std::to_string(column) + " " + std::to_string(row) + " " +
           std::string(text));
}

std::string RecordingMainView::GridCell(int column, int row) const {
    return grid.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
}

void RecordingMainView::SetGridColumnWidth(int column, int width) {
    // The width is stored without a look at the grid's size, so it may be set before SetGridSize.
    gridColumnWidths[column] = width;
    Record("SetGridColumnWidth " + std::to_string(column) + " " + std::to_string(width));
}

void RecordingMainView::LoadAndViewPDF(const std::filesystem::path& file) {
    pdfFile = file;
    Record("LoadAndViewPDF " + file.string());
}

void RecordingMainView::ShowWindowBrowserForHTML() { Record("ShowWindowBrowserForHTML"); }

void RecordingMainView::NavigateBrowser(std::string_view target) {
    browserTarget = target;
    Record("NavigateBrowser " + browserTarget);
}

void RecordingMainView::NavigateAlertBrowser(std::string_view target) {
    alertTarget = target;
    Record("NavigateAlertBrowser " + alertTarget);
}

void RecordingMainView::LoadHtmlViewer(const std::filesystem::path& file) {
    htmlViewerFile = file;
    Record("LoadHtmlViewer " + file.string());
}

void RecordingMainView::LoadRichEdit(const std::filesystem::path& file, bool richText) {
    richEditFile = file;
    richEditIsRichText = richText;
    Record("LoadRichEdit " + Flag(richText) + " " + file.string());
}

void RecordingMainView::LoadSignedDataMemo(const std::filesystem::path& file) {
    signedDataFile = file;
    Record("LoadSignedDataMemo " + file.string());
}

void RecordingMainView::ShowNotice(std::string_view page) {
    // Notices add up, whereas the browser targets keep only the latest value.
    notices.emplace_back(page);
    Record("ShowNotice " + std::string(page));
}

void RecordingMainView::SetPrintEnabled(bool enabled) {
    printEnabled = enabled;
    Record("SetPrintEnabled " + Flag(enabled));
}

void RecordingMainView::SetSaveControlsEnabled(bool enabled) {
    saveControlsEnabled = enabled;
    Record("SetSaveControlsEnabled " + Flag(enabled));
}

void RecordingMainView::SetSaveModeEnabled(int item, bool enabled) {
    // at() throws for an item outside the range, before anything is recorded.
    saveModeEnabled.at(static_cast<size_t>(item)) = enabled;
    Record("SetSaveModeEnabled " + std::to_string(item) + " " + Flag(enabled));
}

void RecordingMainView::CheckSaveMode(int item) {
    if (item < 0 || item >= static_cast<int>(saveModeEnabled.size()))
        throw std::out_of_range("save mode " + std::to_string(item));
    // Whether the item is enabled in saveModeEnabled is not looked at, so a disabled one can be
    // checked too.
    checkedSaveMode = item;
    Record("CheckSaveMode " + std::to_string(item));
}

// The box is stored and recorded before its answer is fetched; with no answer queued, the caller's
// defaultAnswer is returned.
BoxAnswer RecordingMainView::MessageBox(BoxIcon icon, std::string_view text, BoxButtons buttons,
                                        BoxAnswer defaultAnswer) {
    boxes.push_back({icon, std::string(text), buttons});
    Record("MessageBox " + std::string(text));
    return TakeFront(boxAnswers, defaultAnswer);
}

std::optional<std::filesystem::path> RecordingMainView::AskOpenFileName(
    const FileDialogRequest& r) {
    openRequests.push_back(r);
    Record("AskOpenFileName " + r.title);
    // An empty optional is the answer when none is queued, as if no file had been chosen.
    return TakeFront(openAnswers, std::optional<std::filesystem::path>{});
}

std::optional<std::filesystem::path> RecordingMainView::AskSaveFileName(
    const FileDialogRequest& r) {
    saveRequests.push_back(r);
    Record("AskSaveFileName " + r.title);
    return TakeFront(saveAnswers, std::optional<std::filesystem::path>{});
}

StyleSheetDialogResult RecordingMainView::AskStyleSheetAddress(const StyleSheetDialogRequest& r) {
    styleSheetRequests.push_back(r);
    Record("AskStyleSheetAddress " + r.address);
    // Without a queued answer the result keeps its default values, apart from the address, which
    // is handed back as it was requested.
    StyleSheetDialogResult cancelled;
    cancelled.address = r.address;
    return TakeFront(styleSheetAnswers, cancelled);
}

DocumentDialogResult RecordingMainView::AskDocumentAddress(const DocumentDialogRequest& r) {
    documentRequests.push_back(r);
    Record("AskDocumentAddress " + r.address);
    // The fallback returns address, folder and askFolder unchanged, so the caller gets its own
    // values back along with the defaults of the other fields.
    DocumentDialogResult cancelled;
    cancelled.address = r.address;
    cancelled.folder = r.folder;
    cancelled.askFolder = r.askFolder;
    return TakeFront(documentAnswers, cancelled);
}

int RecordingMainView::AskUpdateChoice() {
    Record("AskUpdateChoice");
    // With no choice queued the update is declined, so a test has to queue a choice to get past
    // the offer.
    return TakeFront(updateChoices, kUpdateChoiceCancel);
}

bool RecordingMainView::DownloadSecureBlackBox(std::string_view url,
                                               const std::filesystem::path& destination) {
    // The request is noted before the downloader runs, so failed attempts are listed too. Without
    // a downloader every download fails, and no file is written here.
    downloads.emplace_back(std::string(url), destination);
    Record("DownloadSecureBlackBox " + std::string(url) + " " + destination.string());
    return downloader ? downloader(url, destination) : false;
}

// A page counts as shown only when both its tab and its sheet are visible. Hiding just the tab of
// page 2 takes 2 out of the result; the rest stay in ascending order.
std::vector<int> RecordingMainView::ShownPages() const {
    std::vector<int> shown;
    for (int i = 0; i < kPageCount; ++i)
        if (tabVisible[static_cast<size_t>(i)] && sheetVisible[static_cast<size_t>(i)])
            shown.push_back(i);
    return shown;
}

}  // namespace vexel::shell::testing
