// The main window's pages and views as the decoding and payload code drive them: page
// visibility and selection, the status and progress bars, the message log, the certificate
// tree, the document-list grid, the viewers and the print and save controls.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

#include "GridPictures.h"
#include "PdfPages.h"
#include "RtfDocument.h"
#include "SafeWebPage.h"
#include "TFormMain.h"
#include "UiText.h"

namespace vexel::ui {
namespace fs = std::filesystem;

namespace {

// Turns calls from the decoding and payload code into changes of the window's widgets. Tab and
// sheet flags are kept apart from the selected page, and the page setters end in
// UpdatePageDisplay, which builds the page on first use and brings the stack and the tab bar in
// line. Log, tree, grid and viewers come from accessors that create them on demand. Files for the
// viewers pass through one size-limited reader. A PDF stays in viewPrintQP_ with a page number
// counted from 1, and paging or zooming renders it again.
constexpr qint64 kMaxViewedFile = 64 * 1024 * 1024;

void CheckPageIndex(int page) {
    if (page < 0 || page >= shell::kPageCount)
        throw std::out_of_range("page index " + std::to_string(page));
}

// The bytes of a file shown in a viewer; bounded so a hostile file cannot exhaust memory.
QByteArray ReadViewedFile(const fs::path& file) {
    QFile in(QP(file));
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + file.string());
    // Tested before readAll, so an oversized file is refused unread. Exactly 67108864 bytes still
    // passes.
    if (in.size() > kMaxViewedFile) throw std::runtime_error("file too large: " + file.string());
    return in.readAll();
}

// Text files of payloads are UTF-8 or, in older documents, the Western code page.
QString DecodeText(const QByteArray& bytes) {
    // One invalid sequence is enough to have the whole file read again as Latin-1: a text ending
    // in the single byte E0 comes out with à. A valid file that itself contains the replacement
    // character takes the same path.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

// Runs pending events of all kinds, user input included, so a click handler can run inside the
// caller. State read before this call may have changed after it.
void TFormMain::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int TFormMain::PageCount() const { return shell::kPageCount; }

void TFormMain::SetPageTabVisible(int page, bool visible) {
    CheckPageIndex(page);
    tabVisible_[static_cast<size_t>(page)] = visible;
    tabBar_->setTabVisible(page, visible);
    // As with any tabbed control, hiding the tab of the shown page shows the first page
    // whose tab is still visible.
    if (!visible && page == activePage_) {
        // With page 0 active and the other tabs visible, hiding tab 0 moves the selection to page
        // 1. If no tab is left, the loop finds nothing and the page stays selected.
        for (int other = 0; other < shell::kPageCount; ++other)
            if (tabVisible_[static_cast<size_t>(other)]) {
                activePage_ = other;
                break;
            }
    }
    UpdatePageDisplay();
}

// The flag is recorded for PageSheetVisible; UpdatePageDisplay does not look at it, so hiding a
// sheet leaves the displayed page in place.
void TFormMain::SetPageSheetVisible(int page, bool visible) {
    CheckPageIndex(page);
    sheetVisible_[static_cast<size_t>(page)] = visible;
    UpdatePageDisplay();
}

bool TFormMain::PageTabVisible(int page) const {
    CheckPageIndex(page);
    return tabVisible_[static_cast<size_t>(page)];
}

bool TFormMain::PageSheetVisible(int page) const {
    CheckPageIndex(page);
    return sheetVisible_[static_cast<size_t>(page)];
}

void TFormMain::SelectPage(int page) {
    CheckPageIndex(page);
    activePage_ = page;
    UpdatePageDisplay();
}

int TFormMain::ActivePage() const { return activePage_; }

// The selected page is the one displayed, also when its tab or its sheet is hidden: the
// payload handlers select pages they have not shown.
void TFormMain::UpdatePageDisplay() {
    const auto index = static_cast<size_t>(activePage_);
    BuildPageContent(activePage_);
    stack_->setCurrentWidget(pages_[index]);
    // Keeps the bar from announcing the change to listeners. Hiding a tab can make the bar move
    // its current one by itself, so the index is set again here.
    const QSignalBlocker block(tabBar_);
    if (tabVisible_[index]) tabBar_->setCurrentIndex(activePage_);
}

void TFormMain::Repaint() { repaint(); }

void TFormMain::SetStatusText(std::string_view text) { statusPanel0_->setText(Q(text)); }

void TFormMain::SetProgress(int position) { ProgressBarMain->setValue(position); }

void TFormMain::SetProgressBar() {
    ProgressBarMain->setRange(0, 100);
    ProgressBarMain->setValue(0);
    ProgressBarMain->setVisible(true);
}

void TFormMain::ResetProgressBar() {
    ProgressBarMain->setValue(0);
    ProgressBarMain->setVisible(false);
}

void TFormMain::ScriviLog(std::string_view text, bool ticked) {
    QListWidget* log = CheckListBoxLogMain();
    auto* item = new QListWidgetItem(Q(text), log);
    // The user can neither tick nor select: the writer sets the mark.
    item->setFlags(Qt::ItemIsEnabled);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(0, 18));
    // The colour is read as the line is written, so SetMessageLogColour affects later lines and
    // not those already there.
    if (logColour_ == shell::LogColour::Blue) item->setForeground(Qt::blue);
    log->scrollToBottom();
}

// Tests the member instead of calling the accessor, so clearing does not build a log page.
void TFormMain::ClearMessageLog() {
    if (checkListBoxLogMain_) checkListBoxLogMain_->clear();
}

void TFormMain::SetMessageLogColour(shell::LogColour colour) { logColour_ = colour; }

void TFormMain::TickLastLogLine() {
    if (!checkListBoxLogMain_) return;
    const int count = checkListBoxLogMain_->count();
    if (count > 0) checkListBoxLogMain_->item(count - 1)->setCheckState(Qt::Checked);
}

void TFormMain::SetPageCaption(int page, std::string_view caption) {
    if (page < 0 || page >= shell::kPageCount) throw std::out_of_range("page " + std::to_string(page));
    tabBar_->setTabText(page, Q(caption));
}

// A node is handed out as its index in treeNodes_: the first record gets 0, a child added under it
// gets 1. kNoTreeNode as parent makes a top-level entry; another value outside the list throws.
// After ClearCertificateTree the count restarts at 0, so a node kept from before would name a
// different entry or none.
shell::TreeNode TFormMain::AddVSTStructure(shell::TreeNode parent, const shell::TTreeData& record) {
    if (parent != shell::kNoTreeNode &&
        (parent < 0 || parent >= static_cast<int>(treeNodes_.size())))
        throw std::out_of_range("tree node " + std::to_string(parent));
    QTreeWidgetItem* item =
        parent == shell::kNoTreeNode
            ? new QTreeWidgetItem(VirtualStringTreeCertxX509())
            : new QTreeWidgetItem(treeNodes_[static_cast<size_t>(parent)]);
    item->setText(0, Q(record.FCaption));
    item->setText(1, Q(record.FColumn1));
    QFont caption = VirtualStringTreeCertxX509()->font();
    caption.setPointSize(10);
    QFont value = caption;
    caption.setBold(true);
    item->setFont(0, caption);
    item->setFont(1, value);
    item->setForeground(1, QBrush(Qt::red));
    if (parent != shell::kNoTreeNode) treeNodes_[static_cast<size_t>(parent)]->setExpanded(true);
    treeNodes_.push_back(item);
    return static_cast<shell::TreeNode>(treeNodes_.size() - 1);
}

void TFormMain::ClearCertificateTree() {
    if (certificateTree_) certificateTree_->clear();
    // Clearing the widget deletes its items, so the pointers to them must go in the same step.
    treeNodes_.clear();
}

void TFormMain::ExpandCertificateTree() {
    if (certificateTree_) certificateTree_->expandAll();
}

void TFormMain::SetGridSize(int columns, int rows) {
    if (columns < 0 || rows < 0) throw std::out_of_range("grid size");
    StringGrid1()->setColumnCount(columns);
    StringGrid1()->setRowCount(rows);
    DrawGridPictures();
}

int TFormMain::GridColumnCount() const { return StringGrid1()->columnCount(); }

int TFormMain::GridRowCount() const { return StringGrid1()->rowCount(); }

void TFormMain::SetGridCell(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= GridColumnCount() || row >= GridRowCount())
        throw std::out_of_range("grid cell " + std::to_string(column) + "," + std::to_string(row));
    QTableWidgetItem* item = StringGrid1()->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        StringGrid1()->setItem(row, column, item);
    }
    // The header row reads as such.
    if (row == 0) {
        QFont bold = StringGrid1()->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(StringGrid1()->palette().button());
    }
    item->setText(Q(text));
    // A redraw follows each write because the text may be the state code in column 6, and cells
    // can be filled in any order.
    DrawGridPictures();
}

std::string TFormMain::GridCell(int column, int row) const {
    if (column < 0 || row < 0 || column >= GridColumnCount() || row >= GridRowCount())
        throw std::out_of_range("grid cell " + std::to_string(column) + "," + std::to_string(row));
    const QTableWidgetItem* item = StringGrid1()->item(row, column);
    return item ? U(item->text()) : std::string();
}

void TFormMain::SetGridColumnWidth(int column, int width) {
    if (column < 0 || column >= GridColumnCount())
        throw std::out_of_range("grid column " + std::to_string(column));
    StringGrid1()->setColumnWidth(column, width);
}

// Column widths of the document list: the text columns grow to their widest cell, the last
// three (state code and the two values passed to the verification) stay hidden, and the
// last text column takes what is left of the page.
void TFormMain::UpdateCollWith() {
    // With 9 columns, 0 to 5 hold text, 6 to 8 are hidden and 5 takes the rest. Fewer than 4 would
    // leave no text column.
    const int columns = StringGrid1()->columnCount();
    if (columns < 4) return;
    const QFontMetrics metrics(StringGrid1()->font());
    int total = 0;
    for (int c = 0; c <= columns - 4; ++c) {
        // Starts from the present width, so this loop widens a column but does not narrow it. At
        // width 100, a text of 130 gives 140, and a following one of 135 changes nothing. Row 0,
        // the heading, is not measured.
        int width = StringGrid1()->columnWidth(c);
        for (int r = 1; r < StringGrid1()->rowCount(); ++r) {
            const QTableWidgetItem* item = StringGrid1()->item(r, c);
            if (!item) continue;
            const int measured =
                metrics.boundingRect(QRect(0, 0, std::max(0, width - 4), 10000), Qt::TextSingleLine,
                                     item->text())
                    .width();
            if (width < measured) width = measured + 10;
        }
        StringGrid1()->setColumnWidth(c, width);
        total += width;
    }
    for (int c = columns - 3; c < columns; ++c) StringGrid1()->setColumnHidden(c, true);
    const int pageWidth = stack_->width();
    if (total < pageWidth) {
        const int last = columns - 4;
        // The columns end 20 pixels short of the page: with 600 used of 800, the last one gains
        // 180.
        StringGrid1()->setColumnWidth(last, StringGrid1()->columnWidth(last) + (pageWidth - total - 20));
    }
}

// The state pictures of each row by its state code in column 6.
void TFormMain::DrawGridPictures() {
    // Text widths come first, because the rows with pictures then set columns 0 and 1 to fixed
    // widths, which this call could widen again.
    UpdateCollWith();
    if (StringGrid1()->columnCount() < 7) return;
    for (int r = 1; r < StringGrid1()->rowCount(); ++r) {
        const QTableWidgetItem* flag = StringGrid1()->item(r, 6);
        const QString code = flag ? flag->text() : QString();
        auto picture = [&](int column, const QString& name) {
            QTableWidgetItem* item = StringGrid1()->item(r, column);
            if (!item) {
                item = new QTableWidgetItem();
                StringGrid1()->setItem(r, column, item);
            }
            item->setData(Qt::DecorationRole, name.isEmpty() ? QVariant() : GridPicture(name));
        };
        // A row whose code matches neither branch is left as it is, with pictures from an earlier
        // state still in place.
        if (code == "TBV" || code == "KOV") {
            StringGrid1()->setRowHeight(r, 32);
            StringGrid1()->setColumnWidth(0, 32);
            StringGrid1()->setColumnWidth(1, 79);
            StringGrid1()->setIconSize(QSize(79, 32));
            picture(0, code == "TBV" ? "ImgTBV" : "ImgKOV");
            picture(1, "ImgBTVerifica");
        } else if (code == "VER") {
            StringGrid1()->setRowHeight(r, 32);
            StringGrid1()->setColumnWidth(0, 32);
            picture(0, "ImgVER");
            picture(1, "");
        }
    }
}

// Page 4 is in both lists and ends up visible. The first loop can carry the selection from tab to
// tab as they disappear, so SelectPage has to follow the visibility changes. The HTML viewer page
// is touched just when the setting asks for it.
void TFormMain::ShowWindowBrowserForHTML() {
    for (int page : {0, 1, 3, 4, 5, 6}) {
        SetPageTabVisible(page, false);
        SetPageSheetVisible(page, false);
    }
    for (int page : {2, 4}) {
        SetPageTabVisible(page, true);
        SetPageSheetVisible(page, true);
    }
    if (settings_.UseInternalHTMLViewer) {
        SetPageTabVisible(shell::kPageHtmlViewer, true);
        SetPageSheetVisible(shell::kPageHtmlViewer, true);
    }
    SetPrintEnabled(true);
    SelectPage(shell::kPageBrowser);
    Repaint();
}

namespace {

// A one-letter scheme is taken for a drive: C:/docs/a.html parses with scheme c and becomes a
// local file, while an https address passes unchanged. A text without a scheme is a local path
// too.
QUrl TargetUrl(std::string_view target) {
    const QString text = Q(target);
    if (text == "about:blank") return QUrl(text);
    const QUrl url(text);
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) return url;
    return QUrl::fromLocalFile(text);
}

}  // namespace

void TFormMain::NavigateBrowser(std::string_view target) {
    LoadWebPage(WebBrowserMain(), TargetUrl(target));
}

void TFormMain::NavigateAlertBrowser(std::string_view target) {
    LoadWebPage(WebBrowserAlert(), TargetUrl(target));
}

// The file's folder becomes the search path before the text is set, so that relative names in it
// resolve there. Cleared first, the view stays empty if the read throws.
void TFormMain::LoadHtmlViewer(const fs::path& file) {
    HTMLViewer1()->clear();
    HTMLViewer1()->setSearchPaths({QP(file.parent_path())});
    HTMLViewer1()->setHtml(DecodeText(ReadViewedFile(file)));
}

// The view is emptied before the file is read, so a failed read leaves it blank. With richText the
// bytes go to ReadRtf undecoded; otherwise they pass through DecodeText.
void TFormMain::LoadRichEdit(const fs::path& file, bool richText) {
    QTextEdit* view = RichEdit1();
    view->clear();
    view->setReadOnly(true);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    const QByteArray bytes = ReadViewedFile(file);
    if (richText)
        FillTextDocument(ReadRtf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
                         *view->document());
    else
        view->setPlainText(DecodeText(bytes));
}

// Nothing is cleared beforehand: if the read throws, the previous text stays.
void TFormMain::LoadSignedDataMemo(const fs::path& file) {
    MemoSignedDoc()->setPlainText(DecodeText(ReadViewedFile(file)));
}

void TFormMain::SetPrintEnabled(bool enabled) { SpeedButtonPrint->setEnabled(enabled); }

void TFormMain::SetSaveControlsEnabled(bool enabled) {
    RadioGroupSaveFileInTag->setEnabled(enabled);
    SpeedButtonSaveFileInTag->setEnabled(enabled);
}

// A mode disabled here stays disabled when SetSaveControlsEnabled enables the group again, since
// Qt keeps a child's own setting.
void TFormMain::SetSaveModeEnabled(int item, bool enabled) {
    if (item < 0 || item >= static_cast<int>(saveModes_.size()))
        throw std::out_of_range("save mode " + std::to_string(item));
    saveModes_[static_cast<size_t>(item)]->setEnabled(enabled);
}

// Unless the mode was already checked, this runs Change through the toggled signal.
void TFormMain::CheckSaveMode(int item) {
    if (item < 0 || item >= static_cast<int>(saveModes_.size()))
        throw std::out_of_range("save mode " + std::to_string(item));
    saveModes_[static_cast<size_t>(item)]->setChecked(true);
}

const shell::MessageTables& TFormMain::Messages() const { return tables_; }

// --- page 1: paging and zoom of the PDF shown

int TFormMain::PdfPageCount() const { return viewPrintQP_ ? viewPrintQP_->PageCount() : 0; }

// Takes ownership and destroys the document held before. Null empties the view and sets the page
// number to 0. The tab is made visible but its page is not selected here.
void TFormMain::ViewPdfDocument(std::unique_ptr<PdfPages> document) {
    viewPrintQP_ = std::move(document);
    viewPrintPageNum_ = viewPrintQP_ ? 1 : 0;
    if (!viewPrintQP_) {
        // Nothing to empty on a page never built.
        if (imagePdfViewer_) {
            imagePdfViewer_->clear();
            imagePdfViewer_->resize(0, 0);
            editPageNumber_->clear();
        }
        return;
    }
    EditPageNumber()->setText(QString("1/%1").arg(viewPrintQP_->PageCount()));
    RenderPdfPage();
    SetPageTabVisible(shell::kPagePdf, true);
    SetPageSheetVisible(shell::kPagePdf, true);
    ProcessMessages();
}

void TFormMain::RenderPdfPage() {
    QLabel* picture = ImagePDFViewer();
    picture->clear();
    ScrollBoxPDFViewer()->horizontalScrollBar()->setValue(0);
    ScrollBoxPDFViewer()->verticalScrollBar()->setValue(0);
    if (!viewPrintQP_) return;
    // Index 1 means 50% and 48 dpi, index 3 means 100% and 96 dpi.
    const int zoom = ComboBoxPDFZoom()->currentIndex() * 25 + 25;
    const int dpi = zoom * 96 / 100;
    const QImage page = viewPrintQP_->RenderPage(viewPrintPageNum_, dpi);
    picture->setPixmap(QPixmap::fromImage(page));
    // The scroll area does not resize its content, so the label takes the picture's size here; the
    // scroll bars depend on it.
    picture->resize(page.size());
    picture->move(0, 0);
    EditPageNumber()->setText(QString("%1/%2").arg(viewPrintPageNum_).arg(viewPrintQP_->PageCount()));
}

void TFormMain::ButtonPDFNextClick() {
    RunCommand("ButtonPDFNextClick", [this] {
        if (viewPrintQP_ && viewPrintPageNum_ < viewPrintQP_->PageCount()) {
            ++viewPrintPageNum_;
            RenderPdfPage();
        }
    });
}

void TFormMain::ButtonPDFPrevClick() {
    RunCommand("ButtonPDFPrevClick", [this] {
        // ViewPdfDocument sets the number to 0 without a document, so this test covers that case
        // as well.
        if (viewPrintPageNum_ >= 2) {
            --viewPrintPageNum_;
            RenderPdfPage();
        }
    });
}

void TFormMain::ComboBoxPDFZoomChange() {
    RunCommand("ComboBoxPDFZoomChange", [this] { RenderPdfPage(); });
}

}  // namespace vexel::ui
