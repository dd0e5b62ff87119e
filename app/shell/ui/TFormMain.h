// The main window: the page control with the document viewers, the status bar with the
// progress bar, the command buttons, and the face (MainView) through which the decoding and
// payload code drive it. The class is split by concern into the TFormMain*.cpp files.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainView.h"
#include "ScanLayout.h"
#include "Settings.h"
#include "UpdateCheck.h"
#include "vexel/bitmap/Bitmap.h"
#include "vexel/scanner/Scanner.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTableWidget;
class QTextBrowser;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::platform {
class PdfImages;
}

namespace vexel::ui {

class BusyScope;
class PictureView;
class TAboutBox;
class TFormCheckForFileName;
class TFormCheckXSLXML;
class TMessaggio;
class TOptions;
class PdfPages;
class ScannerListing;
struct PrintRequest;

class TFormMain : public QMainWindow, public shell::MainView {
    Q_OBJECT

  public:
    // Where the window finds its settings and files, and what the command line named.
    struct StartOptions {
        std::filesystem::path programFolder;  // the executable's folder when empty
        std::filesystem::path settingsFile;   // beside the executable when empty
        std::vector<std::string> arguments;   // after the program name
        // The scanner list is asked for once the window has painted rather than at the start:
        // the program's own window, whose loading of the scanner libraries would hold up its
        // first paint. A window never shown (tests) lists them at the start.
        bool listScannersAfterFirstPaint = false;
    };

    // Replacements of the modal boxes and dialogs, for tests that drive the window.
    struct Seams {
        std::function<shell::BoxAnswer(shell::BoxIcon, std::string_view, shell::BoxButtons,
                                       shell::BoxAnswer)>
            box;
        std::function<std::optional<std::filesystem::path>(const shell::FileDialogRequest&)>
            openFile;
        std::function<std::optional<std::filesystem::path>(const shell::FileDialogRequest&)>
            saveFile;
        std::function<shell::StyleSheetDialogResult(const shell::StyleSheetDialogRequest&)>
            styleSheet;
        std::function<shell::DocumentDialogResult(const shell::DocumentDialogRequest&)> document;
        // Replaces the modal About box of the About command.
        std::function<void()> aboutShown;
        // Sees the payload at the hand-over, after the log line that records it.
        std::function<void(const decoding::MemoryStream&)> handOver;
        // Replaces the print dialog: prepares the printer (output, page range within minPage
        // to maxPage) and tells whether to print.
        std::function<bool(QPrinter&, int minPage, int maxPage)> printDialog;
        // Replaces the modal options dialog; gets it ready to be driven.
        std::function<void(TOptions&)> optionsShown;
    };

    explicit TFormMain(StartOptions options, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The window's start-up: settings, message tables, clean-up, version, page layout, the
    // splash and the command-line file. False when the program cannot go on: the reason has
    // been shown and the caller ends the program.
    bool FormCreate();

    // The small windows the program makes at start, once the main window has painted: the
    // style-sheet dialog, the notice window, the document dialog and the About box, all hidden.
    void CreateSmallWindows();

    Seams seams;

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
    void SetMessageLogColour(shell::LogColour colour) override;
    void TickLastLogLine() override;
    void SetPageCaption(int page, std::string_view caption) override;
    shell::TreeNode AddVSTStructure(shell::TreeNode parent, const shell::TTreeData& record) override;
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
    void SetPrintEnabled(bool enabled) override;
    void SetSaveControlsEnabled(bool enabled) override;
    void SetSaveModeEnabled(int item, bool enabled) override;
    void CheckSaveMode(int item) override;
    shell::BoxAnswer MessageBox(shell::BoxIcon icon, std::string_view text,
                                shell::BoxButtons buttons = shell::BoxButtons::Ok,
                                shell::BoxAnswer defaultAnswer = shell::BoxAnswer::Ok) override;
    std::optional<std::filesystem::path> AskOpenFileName(const shell::FileDialogRequest& r) override;
    std::optional<std::filesystem::path> AskSaveFileName(const shell::FileDialogRequest& r) override;
    shell::StyleSheetDialogResult AskStyleSheetAddress(const shell::StyleSheetDialogRequest& r) override;
    shell::DocumentDialogResult AskDocumentAddress(const shell::DocumentDialogRequest& r) override;
    int AskUpdateChoice() override;
    bool DownloadSecureBlackBox(std::string_view url,
                                const std::filesystem::path& destination) override;
    const shell::MessageTables& Messages() const override;

    // --- decode driving
    // Chooses the generated-image road or the scanned road for the picture in Image_Decoder.
    void IniziaDecodifica();
    void DecodeInFile();
    void DecodeInFileSynteticImg();
    // Before every acquisition: clean-up, only the preview page, viewers emptied.
    void ResetDecoder();
    void SetProgressBar();
    void ResetProgressBar();
    // True while a decode or a payload handler runs.
    bool Busy() const { return busy_; }
    // True once the scanner list made at start has arrived and the window shows what it allows.
    bool ScannersListed() const { return scannersListed_; }

    // The picture to decode; ShowDecoderImage puts a new one into the preview.
    const platform::Bitmap& ImageDecoder() const { return imageDecoder_; }
    void SetDecoderImage(platform::Bitmap picture);

    // The settings read at start-up, and the values the payload code reads.
    const shell::Settings& Settings() const { return settings_; }
    int InfoCli() const { return infoCli_; }
    int CodApp() const { return codApp_; }
    const std::string& LogTabCaption() const { return logTabCaption_; }
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    const std::string& ExeVersion() const { return exeVersion_; }
    const std::string& DecoderLibVersion() const { return decoderLibVersion_; }
    QSize MinimumFormSize() const { return QSize(fMinWidth_, fMinHeight_); }

    // --- commands, each guarded: nothing escapes a command, errors are shown.
    void SpeedButtonClearClick();
    void SpeedButtonLoadImageClick();
    void SpeedButtonLoadClipboardClick();
    void SpeedButtonPreviewClick();
    void SpeedButtonDecodeClick();
    void SpeedButtonAutomaticVexelClick();
    void SpeedButtonPrintClick();
    void SpeedButtonSaveFileInTagClick();
    void SpeedButtonAboutClick();
    void SpeedButtonHelpClick();
    void SpeedButtonOptionsClick();
    void BitBtnFacebookClick();
    void BitBtnTwitterClick();
    void ButtonPDFNextClick();
    void ButtonPDFPrevClick();
    void ComboBoxPDFZoomChange();

    // The document last shown, as the payload handlers named it; the save commands work on it.
    const std::string& CurrentDocFile() const { return currentDocFile_; }
    void SetCurrentDocFile(std::string file) { currentDocFile_ = std::move(file); }

    // The message tables of a language, with the captions and hints of the window.
    void LoadLocalize(const std::string& lang);

    // Network (TFormMainNetwork.cpp): the reachability of the update site through the proxy of
    // the settings (before every download of the payload handlers and of the update check),
    // the update check (first activation quietly, About box interactively; the result of
    // CheckSoftwareUpdate), and one CA list's update (options dialog).
    bool IsInternetAvailable();
    int RunUpdateCheck(bool interactive);
    bool UpdateCAFile(std::string_view remoteName, std::string_view localName, bool interactive);

    // Closes the window once any running decode has stopped (SIGTERM, SIGINT); asked during
    // the start, the start ends first and CloseRequested() tells the entry not to go on.
    void RequestClose();
    bool CloseRequested() const { return closeRequested_; }

    // The views of the PDF, rich-text and log pages, made when their page is first shown or
    // they are first used, so that the window is up sooner; tests ask for them here rather than
    // look them up before that.
    QLabel* ImagePDFViewer() const;
    QScrollArea* ScrollBoxPDFViewer() const;
    QLineEdit* EditPageNumber() const;
    QComboBox* ComboBoxPDFZoom() const;
    QTextEdit* RichEdit1() const;
    QListWidget* CheckListBoxLogMain() const;
    QTreeWidget* VirtualStringTreeCertxX509() const;

    // The PDF shown on page 1 (none when nothing is loaded), and its current page.
    int ViewPrintPageNum() const { return viewPrintPageNum_; }
    int PdfPageCount() const;
    // Shows an already opened document on page 1; the loader's last step.
    void ViewPdfDocument(std::unique_ptr<PdfPages> document);

  signals:
    // The window has closed for good: the clean-up has run.
    void Closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class BusyScope;

    // Form construction (TFormMainLayout.cpp).
    void BuildForm();
    QWidget* BuildCommandBar();
    QWidget* BuildPreviewPage();
    void BuildPdfPage() const;
    void BuildLogPage() const;
    QWidget* WebBrowserMain();
    QWidget* WebBrowserAlert();

    // Start-up and shut-down (TFormMainStartup.cpp).
    void LoadIni();
    void FormShow();
    void FormActivate();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormClose();
    void FreeAll();
    void ShowSplash();
    void AfterFirstPaint();
    void EnsureWorkFolder();
    void SetBusy(bool busy);

    // Guard of every command: busy commands are refused, errors shown.
    void RunCommand(const char* name, const std::function<void()>& command,
                    bool startsDecode = false);
    void ShowError(const std::string& text);

    // Decode driving (TFormMainDecode.cpp).
    void RunDriver(bool synthetic);
    void FailureRoad(bool synthetic);
    bool Decompress(std::vector<uint8_t>& payload, bool synthetic);
    void HandOver(decoding::MemoryStream& payload, bool decompressed);
    void ClearImages();
    void ClearAll();

    // Picture sources and the command line (TFormMainPictureSources.cpp).
    void OpenCommandLineFile(const std::string& argument);
    bool ReadFileAndDecode(const std::filesystem::path& file);
    void DropFiles(const std::vector<std::filesystem::path>& files);
    bool ReadPdfAndDecode(const std::filesystem::path& file);
    bool TakePdfImage(const platform::PdfImages& pdf, int id);
    void OpenDocumentFile(const std::filesystem::path& file);

    // Scanner (TFormMainScanner.cpp).
    void StartScannerListing();
    void ShowScannerCommands(bool shown);
    void OnScannersListed(const QStringList& sources, bool failed);
    void WarnAtStart(const std::string& text);
    void ShowStartWarning(const std::string& text);
    void LoadIniSelectedScanner();
    friend class DecoderMouseFilter;
    struct ScannerState;
    enum class ScanRoad { Dialog, Region, FineRescan };
    ScannerState& Scanner();
    ScanRect Selection() const;
    void SetSelection(const ScanRect& rect);
    std::optional<platform::ScannedPicture> Acquire(const platform::ScanSettings& settings);
    std::optional<platform::ScannedPicture> QuietAcquire(const platform::ScanSettings& settings);
    void ShowScannerError(const platform::ScannerError& e);
    void OnScannerImage(const platform::Bitmap& picture);
    void DrawSelection();
    bool DecoderMouse(QMouseEvent* event);
    void DecodingScan(const platform::ScanSettings& settings, ScanRoad road);
    void DecodeTwain();
    void Decode();
    void DecodeImage();
    void AutomatiResearchVexel();
    std::shared_ptr<ScannerState> scanner_;
    ScannerListing* scannerListing_ = nullptr;

    // Network (TFormMainNetwork.cpp): what the update check works with.
    shell::UpdateEnvironment UpdateEnvironment();

    // Saving and printing (TFormMainSavePrint.cpp).
    void Change();
    void SaveAllP7mXMLXSL();
    void ButtonSaveSignDocClick();
    void ButtonSaveEmbedClick();
    void CaptionedBox(shell::BoxIcon icon, const std::string& caption, const std::string& text);
    // The print request of the window: its title, over it, with the test seam when set.
    PrintRequest NewPrintRequest();
    void PrintBrowser();
    void PrintPdf();
    void PrintRichText();

    // Pages and views (TFormMainPages.cpp).
    void UpdatePageDisplay();
    void RenderPdfPage();
    void UpdateCollWith();
    void DrawGridPictures();

    StartOptions options_;
    std::filesystem::path programFolder_;
    std::filesystem::path settingsFile_;
    shell::Settings settings_;
    shell::MessageTables tables_;
    std::vector<std::string> filesToDelete_;
    std::string logTabCaption_;
    std::string currentDocFile_;
    shell::FileDialogRequest saveDialogMain_;
    std::string exeVersion_;
    std::string decoderLibVersion_;
    bool checkUpdate_ = false;
    bool regressionTest_ = false;
    bool prepared_ = false;
    bool cleanedUp_ = false;
    bool busy_ = false;
    bool closeRequested_ = false;
    bool clearRequested_ = false;
    bool decodePending_ = false;
    bool firstShow_ = true;
    bool firstPainted_ = false;
    bool splashShown_ = false;
    bool startShown_ = false;
    bool scannersListed_ = false;
    int fMinWidth_ = 0;
    int fMinHeight_ = 0;
    int infoCli_ = 0;
    int codApp_ = 0;
    QRect selectionRect_;
    std::vector<std::string> startWarnings_;
    platform::Bitmap imageDecoder_;
    platform::Bitmap imageDecoderPreview_;

    // Pages.
    std::vector<bool> tabVisible_;
    std::vector<bool> sheetVisible_;
    std::vector<QWidget*> pages_;
    int activePage_ = 0;
    QTabBar* tabBar_ = nullptr;
    shell::LogColour logColour_ = shell::LogColour::Black;
    QStackedWidget* stack_ = nullptr;

    // Controls, named as the rest of the program names them.
    PictureView* Image_Decoder = nullptr;
    PictureView* Image_Decoder_Preview = nullptr;
    QWidget* browserSheet_ = nullptr;
    QWidget* alertSheet_ = nullptr;
    QWidget* webBrowserMain_ = nullptr;
    QWidget* webBrowserAlert_ = nullptr;
    std::vector<QTreeWidgetItem*> treeNodes_;
    // The views of pages that no start shows are made when first shown or first used.
    QPlainTextEdit* MemoSignedDoc() const;
    QTextBrowser* HTMLViewer1() const;
    QTableWidget* StringGrid1() const;
    void BuildPageContent(int page) const;
    QWidget* pdfSheet_ = nullptr;
    QWidget* richEditSheet_ = nullptr;
    QWidget* logSheet_ = nullptr;
    QWidget* memoSheet_ = nullptr;
    QWidget* htmlViewerSheet_ = nullptr;
    QWidget* gridSheet_ = nullptr;
    mutable QLabel* imagePdfViewer_ = nullptr;
    mutable QScrollArea* scrollBoxPdfViewer_ = nullptr;
    mutable QLineEdit* editPageNumber_ = nullptr;
    mutable QComboBox* comboBoxPdfZoom_ = nullptr;
    mutable QTextEdit* richEdit1_ = nullptr;
    mutable QListWidget* checkListBoxLogMain_ = nullptr;
    mutable QTreeWidget* certificateTree_ = nullptr;
    mutable QPlainTextEdit* memoSignedDoc_ = nullptr;
    mutable QTextBrowser* htmlViewer1_ = nullptr;
    mutable QTableWidget* stringGrid1_ = nullptr;
    QStatusBar* StatusBarMain = nullptr;
    QLabel* statusPanel0_ = nullptr;
    QProgressBar* ProgressBarMain = nullptr;
    QToolButton* SpeedButtonPreview = nullptr;
    QToolButton* SpeedButtonDecode = nullptr;
    QToolButton* SpeedButtonAutomaticVexel = nullptr;
    QToolButton* SpeedButtonClear = nullptr;
    QToolButton* SpeedButtonLoadImage = nullptr;
    QToolButton* SpeedButtonLoadClipboard = nullptr;
    QToolButton* SpeedButtonPrint = nullptr;
    QToolButton* SpeedButtonSaveFileInTag = nullptr;
    QToolButton* SpeedButtonAbout = nullptr;
    QToolButton* SpeedButtonHelp = nullptr;
    QToolButton* SpeedButtonOptions = nullptr;
    QToolButton* BitBtnFacebook = nullptr;
    QToolButton* BitBtnTwitter = nullptr;
    QGroupBox* GroupBoxScansioneManuale = nullptr;
    QGroupBox* GroupBoxAutomatica = nullptr;
    QGroupBox* GroupBoxCancel = nullptr;
    QGroupBox* GroupBoxLoad = nullptr;
    QGroupBox* GroupBoxPrint = nullptr;
    QGroupBox* GroupBoxHelpOptions = nullptr;
    QGroupBox* RadioGroupSaveFileInTag = nullptr;
    std::vector<QRadioButton*> saveModes_;
    QComboBox* CB_Source = nullptr;
    QLabel* LB_CodCli_Form = nullptr;
    QLabel* LB_CodApp_Form = nullptr;

    // The small windows.
    QPointer<TFormCheckXSLXML> checkXslXml_;
    QPointer<TMessaggio> messaggio_;
    QPointer<TFormCheckForFileName> checkForFileName_;
    QPointer<TAboutBox> aboutBox_;
    QPointer<TAboutBox> splash_;

    // The PDF of page 1.
    std::unique_ptr<PdfPages> viewPrintQP_;
    int viewPrintPageNum_ = 0;
};

}  // namespace vexel::ui
