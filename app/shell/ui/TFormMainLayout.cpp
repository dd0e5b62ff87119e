// The main window's controls: the command bar, the page control with its eleven pages, and the
// status bar with the progress bar.
#include <QComboBox>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DocumentList.h"
#include "PayloadSession.h"
#include "PictureView.h"
#include "SafeWebPage.h"
#include "TFormMain.h"

namespace vexel::ui {

namespace {

// Pages: object name and the caption of the window design.
struct PageDesign {
    const char* name;
    const char* caption;
};
// The position is the page number: BuildForm reads entry N for page N, and the plain numbers in
// ShowWindowBrowserForHTML count on the same order. The doubled ampersand shows as one, since a
// tab text takes a single one as a shortcut mark. A list shorter than kPageCount would still
// compile and leave null pointers at its end.
constexpr PageDesign kPages[shell::kPageCount] = {
    {"TB_PreviewImageDecoder", "Preview"},
    {"TB_PdfViewer", "PDF Viewer"},
    {"TB_WebBrowserMain", "Document Viewer"},
    {"TB_RichEdit1", "Document Viewer"},
    {"TB_LogDecoding", "Info && Log"},
    {"TB_DocumentViewer", "Document Viewer"},
    {"TB_MemoSignedDoc", "Dati firmati"},
    {"TB_HTMLViewer1", "Document Viewer"},
    {"TB_ImageCompare", "Image Comparer"},
    {"TB_WebBrowserAlert", "Alert"},
    {"VerificaDoc", "VerificaDoc"},
};

// The button belongs to its parent but is in no layout yet; the caller adds it. Its width starts
// at 64 pixels and grows with the text, while the height stays fixed.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(64, 40);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setAutoRaise(false);
    return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    return group;
}

// The scroll area takes ownership of the content but does not resize it. Whoever fills the content
// has to size it: the preview holder does so through its layout, RenderPdfPage by an explicit
// resize.
QScrollArea* MakeScroll(QWidget* parent, const char* name, QWidget* content) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidget(content);
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::Dark);
    return scroll;
}

// A sheet whose view is made on first use: a browser, so the web engine does not start with
// the window, or a view of a page no start shows, so the window is up sooner.
QWidget* MakeLaterSheet(QWidget* parent) {
    auto* sheet = new QWidget(parent);
    // The view's builder reaches this layout through the sheet's layout(), so a sheet without one
    // would crash on first use. BuildPdfPage also casts it to QVBoxLayout unchecked, so the type
    // has to stay.
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    return sheet;
}

}  // namespace

// Builds the frame from top to bottom: command bar, tab bar with its stack of sheets, status bar.
// Only the preview page gets its content here; the sheets from MakeLaterSheet wait for their
// accessors. The page methods index pages_, tabVisible_ and sheetVisible_, so none of them may run
// before this has finished.
void TFormMain::BuildForm() {
    setObjectName("FormMain");
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(BuildCommandBar());

    auto* pageControl = new QWidget(central);
    pageControl->setObjectName("PageControl1");
    auto* pageLayout = new QVBoxLayout(pageControl);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // With a tab bar and a stack kept apart, a page can be displayed while its tab is hidden,
    // which UpdatePageDisplay relies on.
    tabBar_ = new QTabBar(pageControl);
    tabBar_->setObjectName("PageControl1Tabs");
    tabBar_->setExpanding(false);
    tabBar_->setDrawBase(true);
    stack_ = new QStackedWidget(pageControl);
    stack_->setObjectName("PageControl1Sheets");
    stack_->setFrameShape(QFrame::StyledPanel);
    pageLayout->addWidget(tabBar_);
    pageLayout->addWidget(stack_, 1);
    layout->addWidget(pageControl, 1);

    // Each turn adds one sheet to pages_, the stack and the tab bar, so page N sits at index N in
    // all three. Leaving a page out of one of them would shift the numbers after it.
    for (int page = 0; page < shell::kPageCount; ++page) {
        QWidget* sheet = nullptr;
        switch (page) {
            case shell::kPagePreview:
                sheet = BuildPreviewPage();
                break;
            case shell::kPagePdf:
                sheet = pdfSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageBrowser:
                sheet = browserSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageRichEdit:
                sheet = richEditSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageLog:
                sheet = logSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageSignedData:
                sheet = memoSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageHtmlViewer:
                sheet = htmlViewerSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageAlert:
                sheet = alertSheet_ = MakeLaterSheet(stack_);
                break;
            case shell::kPageDocumentList:
                sheet = gridSheet_ = MakeLaterSheet(stack_);
                break;
            default:  // the empty document page and the image comparer
                sheet = new QWidget(stack_);
                break;
        }
        sheet->setObjectName(kPages[page].name);
        sheet->setProperty("pageIndex", page);
        pages_.push_back(sheet);
        stack_->addWidget(sheet);
        tabBar_->addTab(kPages[page].caption);
    }
    // Both flag lists start with an entry for each page, all set; SetPageTabVisible and
    // SetPageSheetVisible write by index and do not grow them.
    tabVisible_.assign(shell::kPageCount, true);
    sheetVisible_.assign(shell::kPageCount, true);
    // tabBarClicked comes from the user's click, so a tab change made in UpdatePageDisplay does
    // not lead back here. A click beside the tabs arrives as -1, which SelectPage would answer
    // with an out_of_range exception.
    connect(tabBar_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) SelectPage(index);
    });

    setCentralWidget(central);

    StatusBarMain = new QStatusBar(this);
    StatusBarMain->setObjectName("StatusBarMain");
    statusPanel0_ = new QLabel(StatusBarMain);
    statusPanel0_->setObjectName("StatusPanel0");
    statusPanel0_->setMinimumWidth(300);
    StatusBarMain->addWidget(statusPanel0_);
    ProgressBarMain = new QProgressBar(StatusBarMain);
    ProgressBarMain->setObjectName("ProgressBarMain");
    ProgressBarMain->setRange(0, 100);
    ProgressBarMain->setTextVisible(false);
    ProgressBarMain->setMaximumHeight(14);
    // Hidden explicitly, so showing the window does not reveal it; SetProgressBar does.
    ProgressBarMain->hide();
    StatusBarMain->addWidget(ProgressBarMain, 1);
    setStatusBar(StatusBarMain);

    // Comes last because the size hint needs the finished command bar. A hint of 1100 gives a
    // width of 1108, one of 900 gives 1000.
    resize(std::max(1000, central->sizeHint().width() + 8), 700);
}

// Makes the groups, keeps their controls in members for the other methods, and connects the clicks
// at the end, when the buttons exist. The returned bar has no place yet; BuildForm puts it into
// the window's layout.
QWidget* TFormMain::BuildCommandBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("PanelCommands");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    GroupBoxScansioneManuale = MakeGroup(bar, "GroupBoxScansioneManuale", " Manual scan ");
    CB_Source = new QComboBox(GroupBoxScansioneManuale);
    CB_Source->setObjectName("CB_Source");
    CB_Source->setMinimumWidth(160);
    SpeedButtonPreview = MakeButton(GroupBoxScansioneManuale, "SpeedButtonPreview", "Preview");
    SpeedButtonDecode = MakeButton(GroupBoxScansioneManuale, "SpeedButtonDecode", "Decode");
    GroupBoxScansioneManuale->layout()->addWidget(CB_Source);
    GroupBoxScansioneManuale->layout()->addWidget(SpeedButtonPreview);
    GroupBoxScansioneManuale->layout()->addWidget(SpeedButtonDecode);

    GroupBoxAutomatica = MakeGroup(bar, "GroupBoxAutomatica", " Autoscan ");
    SpeedButtonAutomaticVexel = MakeButton(GroupBoxAutomatica, "SpeedButtonAutomaticVexel", "Auto");
    GroupBoxAutomatica->layout()->addWidget(SpeedButtonAutomaticVexel);

    GroupBoxLoad = MakeGroup(bar, "GroupBoxLoad", " Load files ");
    SpeedButtonLoadImage = MakeButton(GroupBoxLoad, "SpeedButtonLoadImage", "Open");
    SpeedButtonLoadClipboard = MakeButton(GroupBoxLoad, "SpeedButtonLoadClipboard", "Paste");
    GroupBoxLoad->layout()->addWidget(SpeedButtonLoadImage);
    GroupBoxLoad->layout()->addWidget(SpeedButtonLoadClipboard);

    GroupBoxCancel = MakeGroup(bar, "GroupBoxCancel", " Cancel ");
    SpeedButtonClear = MakeButton(GroupBoxCancel, "SpeedButtonClear", "Clear");
    GroupBoxCancel->layout()->addWidget(SpeedButtonClear);

    GroupBoxPrint = MakeGroup(bar, "GroupBoxPrint", " Print ");
    SpeedButtonPrint = MakeButton(GroupBoxPrint, "SpeedButtonPrint", "Print");
    GroupBoxPrint->layout()->addWidget(SpeedButtonPrint);

    // Made without MakeGroup, because a column of modes goes in beside the button: that takes
    // addLayout, which the plain QLayout returned by layout() does not have.
    RadioGroupSaveFileInTag = new QGroupBox(" Save file.. ", bar);
    RadioGroupSaveFileInTag->setObjectName("RadioGroupSaveFileInTag");
    auto* saveLayout = new QHBoxLayout(RadioGroupSaveFileInTag);
    saveLayout->setContentsMargins(4, 2, 4, 4);
    auto* modes = new QVBoxLayout();
    modes->setSpacing(0);
    // The indices 0 to 2 are the numbers SetSaveModeEnabled and CheckSaveMode accept. Sharing one
    // parent makes the buttons exclude one another.
    for (int i = 0; i < 3; ++i) {
        auto* mode = new QRadioButton(RadioGroupSaveFileInTag);
        mode->setObjectName(QString("SaveMode%1").arg(i));
        saveModes_.push_back(mode);
        // A switch from mode 0 to mode 2 toggles both buttons; the test lets just the newly
        // checked one call Change. A check made from code, as in CheckSaveMode, arrives here too.
        connect(mode, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) Change();
        });
        modes->addWidget(mode);
    }
    saveLayout->addLayout(modes);
    SpeedButtonSaveFileInTag = MakeButton(RadioGroupSaveFileInTag, "SpeedButtonSaveFileInTag", "Save");
    saveLayout->addWidget(SpeedButtonSaveFileInTag);

    GroupBoxHelpOptions = MakeGroup(bar, "GroupBoxHelpOptions", " Options/Help ");
    SpeedButtonOptions = MakeButton(GroupBoxHelpOptions, "SpeedButtonOptions", "Options");
    SpeedButtonHelp = MakeButton(GroupBoxHelpOptions, "SpeedButtonHelp", "Help");
    SpeedButtonAbout = MakeButton(GroupBoxHelpOptions, "SpeedButtonAbout", "About");
    BitBtnFacebook = MakeButton(GroupBoxHelpOptions, "BitBtnFacebook", "Share");
    BitBtnTwitter = MakeButton(GroupBoxHelpOptions, "BitBtnTwitter", "Post");
    for (QWidget* w : {static_cast<QWidget*>(SpeedButtonOptions), static_cast<QWidget*>(SpeedButtonHelp),
                       static_cast<QWidget*>(SpeedButtonAbout), static_cast<QWidget*>(BitBtnFacebook),
                       static_cast<QWidget*>(BitBtnTwitter)})
        GroupBoxHelpOptions->layout()->addWidget(w);

    auto* codes = new QVBoxLayout();
    LB_CodCli_Form = new QLabel(bar);
    LB_CodCli_Form->setObjectName("LB_CodCli_Form");
    LB_CodApp_Form = new QLabel(bar);
    LB_CodApp_Form->setObjectName("LB_CodApp_Form");
    // A hidden widget takes no room in a layout, so the labels leave no gap until they are made
    // visible.
    LB_CodCli_Form->hide();
    LB_CodApp_Form->hide();
    codes->addWidget(LB_CodCli_Form);
    codes->addWidget(LB_CodApp_Form);

    for (QWidget* w : {static_cast<QWidget*>(GroupBoxScansioneManuale), static_cast<QWidget*>(GroupBoxAutomatica),
                       static_cast<QWidget*>(GroupBoxLoad), static_cast<QWidget*>(GroupBoxCancel),
                       static_cast<QWidget*>(GroupBoxPrint), static_cast<QWidget*>(RadioGroupSaveFileInTag),
                       static_cast<QWidget*>(GroupBoxHelpOptions)})
        layout->addWidget(w);
    layout->addLayout(codes);
    layout->addStretch(1);

    // clicked passes a checked flag; the lambdas drop it and call the handlers without arguments.
    // With the window as context object, the connections end with it.
    connect(SpeedButtonClear, &QToolButton::clicked, this, [this] { SpeedButtonClearClick(); });
    connect(SpeedButtonLoadImage, &QToolButton::clicked, this, [this] { SpeedButtonLoadImageClick(); });
    connect(SpeedButtonLoadClipboard, &QToolButton::clicked, this,
            [this] { SpeedButtonLoadClipboardClick(); });
    connect(SpeedButtonPreview, &QToolButton::clicked, this, [this] { SpeedButtonPreviewClick(); });
    connect(SpeedButtonDecode, &QToolButton::clicked, this, [this] { SpeedButtonDecodeClick(); });
    connect(SpeedButtonAutomaticVexel, &QToolButton::clicked, this,
            [this] { SpeedButtonAutomaticVexelClick(); });
    connect(SpeedButtonPrint, &QToolButton::clicked, this, [this] { SpeedButtonPrintClick(); });
    connect(SpeedButtonSaveFileInTag, &QToolButton::clicked, this,
            [this] { SpeedButtonSaveFileInTagClick(); });
    connect(SpeedButtonAbout, &QToolButton::clicked, this, [this] { SpeedButtonAboutClick(); });
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { SpeedButtonHelpClick(); });
    connect(SpeedButtonOptions, &QToolButton::clicked, this, [this] { SpeedButtonOptionsClick(); });
    connect(BitBtnFacebook, &QToolButton::clicked, this, [this] { BitBtnFacebookClick(); });
    connect(BitBtnTwitter, &QToolButton::clicked, this, [this] { BitBtnTwitterClick(); });
    return bar;
}

// The one page filled along with the window. Both views are made without a parent; the holder's
// layout hands them to the holder, Image_Decoder_Preview above Image_Decoder, and the scroll area
// takes the holder.
QWidget* TFormMain::BuildPreviewPage() {
    auto* sheet = new QWidget(stack_);
    auto* layout = new QHBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    Image_Decoder = new PictureView();
    Image_Decoder->setObjectName("Image_Decoder");
    Image_Decoder_Preview = new PictureView();
    Image_Decoder_Preview->setObjectName("Image_Decoder_Preview");
    auto* holder = new QWidget();
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(Image_Decoder_Preview);
    holderLayout->addWidget(Image_Decoder);
    // Keeps the holder as large as its views ask for. MakeScroll does not resize its content, so
    // without this the holder would not follow a picture of another size.
    holderLayout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(MakeScroll(sheet, "ScrollBoxPreview", holder));
    return sheet;
}

// Runs when a PDF accessor finds its member null. The accessors are const, so this is const as
// well, and the window is cast back because the click handlers change it. The four members are set
// in one go, so whichever accessor comes first builds for the others; a second run would put a
// second set of controls into the sheet.
void TFormMain::BuildPdfPage() const {
    QWidget* sheet = pdfSheet_;
    auto* self = const_cast<TFormMain*>(this);
    auto* tools = new QHBoxLayout();
    auto* previous = new QPushButton("<", sheet);
    previous->setObjectName("ButtonPDFPrev");
    previous->setToolTip("Previus page");
    auto* next = new QPushButton(">", sheet);
    next->setObjectName("ButtonPDFNext");
    next->setToolTip("Next page");
    editPageNumber_ = new QLineEdit(sheet);
    editPageNumber_->setObjectName("EditPageNumber");
    editPageNumber_->setReadOnly(true);
    editPageNumber_->setMaximumWidth(80);
    comboBoxPdfZoom_ = new QComboBox(sheet);
    comboBoxPdfZoom_->setObjectName("ComboBoxPDFZoom");
    comboBoxPdfZoom_->setEditable(false);
    comboBoxPdfZoom_->addItems({"25%", "50%", "75%", "100%"});
    // The index is the zoom: RenderPdfPage computes index * 25 + 25, so entry 1 gives 50%. New
    // entries have to keep that step.
    comboBoxPdfZoom_->setCurrentIndex(1);
    tools->addWidget(previous);
    tools->addWidget(editPageNumber_);
    tools->addWidget(next);
    tools->addWidget(comboBoxPdfZoom_);
    tools->addStretch(1);
    auto* layout = static_cast<QVBoxLayout*>(sheet->layout());
    layout->addLayout(tools);
    imagePdfViewer_ = new QLabel();
    imagePdfViewer_->setObjectName("ImagePDFViewer");
    imagePdfViewer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollBoxPdfViewer_ = MakeScroll(sheet, "ScrollBoxPDFViewer", imagePdfViewer_);
    layout->addWidget(scrollBoxPdfViewer_, 1);
    connect(previous, &QPushButton::clicked, self, [self] { self->ButtonPDFPrevClick(); });
    connect(next, &QPushButton::clicked, self, [self] { self->ButtonPDFNextClick(); });
    // activated reports a choice by the user, not a setCurrentIndex, so setting the zoom from code
    // draws nothing.
    connect(comboBoxPdfZoom_, &QComboBox::activated, self, [self] { self->ComboBoxPDFZoomChange(); });
}

QLabel* TFormMain::ImagePDFViewer() const {
    if (!imagePdfViewer_) BuildPdfPage();
    return imagePdfViewer_;
}

QScrollArea* TFormMain::ScrollBoxPDFViewer() const {
    if (!scrollBoxPdfViewer_) BuildPdfPage();
    return scrollBoxPdfViewer_;
}

QLineEdit* TFormMain::EditPageNumber() const {
    if (!editPageNumber_) BuildPdfPage();
    return editPageNumber_;
}

QComboBox* TFormMain::ComboBoxPDFZoom() const {
    if (!comboBoxPdfZoom_) BuildPdfPage();
    return comboBoxPdfZoom_;
}

// The message list and the certificate tree share one splitter and are made together, so the first
// log line also creates the tree, and the first certificate entry the list.
void TFormMain::BuildLogPage() const {
    auto* splitter = new QSplitter(Qt::Vertical, logSheet_);
    checkListBoxLogMain_ = new QListWidget(splitter);
    checkListBoxLogMain_->setObjectName("CheckListBoxLogMain");
    QFont logFont("Tahoma");
    logFont.setPixelSize(15);
    checkListBoxLogMain_->setFont(logFont);
    checkListBoxLogMain_->setSelectionMode(QAbstractItemView::NoSelection);
    checkListBoxLogMain_->setFocusPolicy(Qt::NoFocus);
    // Lets the list measure one row for all; ScriviLog gives its items the same height of 18,
    // which keeps this true.
    checkListBoxLogMain_->setUniformItemSizes(true);
    certificateTree_ = new QTreeWidget(splitter);
    certificateTree_->setObjectName("VirtualStringTreeCertxX509");
    certificateTree_->setColumnCount(2);
    certificateTree_->setHeaderLabels({"Campo", "Valore"});
    certificateTree_->setColumnWidth(0, 214);
    certificateTree_->setColumnWidth(1, 500);
    splitter->addWidget(checkListBoxLogMain_);
    splitter->addWidget(certificateTree_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    logSheet_->layout()->addWidget(splitter);
}

QListWidget* TFormMain::CheckListBoxLogMain() const {
    if (!checkListBoxLogMain_) BuildLogPage();
    return checkListBoxLogMain_;
}

QTreeWidget* TFormMain::VirtualStringTreeCertxX509() const {
    if (!certificateTree_) BuildLogPage();
    return certificateTree_;
}

// Made on the first call and then kept as a child of its sheet, so callers get a valid pointer
// once BuildForm has run. MemoSignedDoc, HTMLViewer1 and StringGrid1 follow the same pattern.
QTextEdit* TFormMain::RichEdit1() const {
    if (!richEdit1_) {
        richEdit1_ = new QTextEdit(richEditSheet_);
        richEdit1_->setObjectName("RichEdit1");
        richEdit1_->setReadOnly(true);
        richEdit1_->setLineWrapMode(QTextEdit::WidgetWidth);
        richEditSheet_->layout()->addWidget(richEdit1_);
    }
    return richEdit1_;
}

QPlainTextEdit* TFormMain::MemoSignedDoc() const {
    if (!memoSignedDoc_) {
        memoSignedDoc_ = new QPlainTextEdit(memoSheet_);
        memoSignedDoc_->setObjectName("MemoSignedDoc");
        memoSignedDoc_->setReadOnly(true);
        memoSheet_->layout()->addWidget(memoSignedDoc_);
    }
    return memoSignedDoc_;
}

QTextBrowser* TFormMain::HTMLViewer1() const {
    if (!htmlViewer1_) {
        htmlViewer1_ = new LocalTextBrowser(htmlViewerSheet_);
        htmlViewer1_->setObjectName("HTMLViewer1");
        htmlViewerSheet_->layout()->addWidget(htmlViewer1_);
    }
    return htmlViewer1_;
}

// The grid starts with nine columns and one row. Row 0 serves as the heading, since Qt's own
// headers are hidden, and the entries follow from row 1.
QTableWidget* TFormMain::StringGrid1() const {
    if (!stringGrid1_) {
        auto* grid = new QTableWidget(gridSheet_);
        grid->setObjectName("StringGrid1");
        grid->setColumnCount(9);
        grid->setRowCount(1);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setWordWrap(true);
        gridSheet_->layout()->addWidget(grid);
        auto* self = const_cast<TFormMain*>(this);
        // Qt reports row before column, while DocumentGridClick takes column first. PayloadSession
        // runs at click time, so the handler sees the settings as they are then. The lambda may
        // keep the raw grid pointer because the connection dies with the grid.
        connect(grid, &QTableWidget::cellClicked, self, [self, grid](int row, int column) {
            self->RunCommand("StringGrid1Click", [self, grid, row, column] {
                const bool singleCell = grid->selectionModel()->selectedIndexes().size() == 1;
                payload::DocumentGridClick(PayloadSession(*self), column, row, singleCell);
            });
        });
        stringGrid1_ = grid;
    }
    return stringGrid1_;
}

// UpdatePageDisplay calls this for the page it is about to display. The accessors are called for
// their side effect: the first call builds, later ones just return the pointer.
void TFormMain::BuildPageContent(int page) const {
    switch (page) {
        case shell::kPagePdf:
            ImagePDFViewer();
            break;
        case shell::kPageRichEdit:
            RichEdit1();
            break;
        case shell::kPageLog:
            CheckListBoxLogMain();
            break;
        case shell::kPageSignedData:
            MemoSignedDoc();
            break;
        case shell::kPageHtmlViewer:
            HTMLViewer1();
            break;
        case shell::kPageDocumentList:
            StringGrid1();
            break;
        // The web pages end up here: selecting one shows an empty sheet until WebBrowserMain or
        // WebBrowserAlert makes the view. The preview page is already built.
        default:
            break;
    }
}

// BuildPageContent leaves this view out, so it is navigation that makes it. XSLDirPath is handed
// over when the view is made; later calls return the same view.
QWidget* TFormMain::WebBrowserMain() {
    if (!webBrowserMain_) {
        webBrowserMain_ = MakeSafeWebView(browserSheet_, settings_.XSLDirPath, "WebBrowserMain");
        browserSheet_->layout()->addWidget(webBrowserMain_);
    }
    return webBrowserMain_;
}

// A view of its own, so an alert does not replace the document in WebBrowserMain.
QWidget* TFormMain::WebBrowserAlert() {
    if (!webBrowserAlert_) {
        webBrowserAlert_ = MakeSafeWebView(alertSheet_, settings_.XSLDirPath, "WebBrowserAlert");
        alertSheet_->layout()->addWidget(webBrowserAlert_);
    }
    return webBrowserAlert_;
}

}  // namespace vexel::ui
