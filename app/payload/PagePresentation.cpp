/*
 * Puts the main window into the state in which a payload result is shown: which pages are visible,
 * which one is selected and which save modes can be picked. The small page functions go through
 * two helpers, one built on ShowPages and one on ShowOnlyPages, and the document functions set up
 * the pages first and load the content afterwards. Nothing is remembered here; the view holds all
 * the state.
 */
#include "PagePresentation.h"

#include "PageRoutines.h"

namespace vexel::payload {

using namespace shell;

namespace {

void ShowAndSelect(MainView& view, const std::vector<int>& pages, int selected) {
    ShowPages(view, pages);
    view.SelectPage(selected);
    view.SetPrintEnabled(true);
}

void ShowOnlyAndSelect(MainView& view, const std::vector<int>& pages, int selected) {
    ShowOnlyPages(view, pages);
    view.SelectPage(selected);
    view.SetPrintEnabled(true);
}

}  // namespace

void ShowLogSelectPdfPage(MainView& view) {
    ShowPages(view, {kPageLog});
    view.SelectPage(kPagePdf);
}

void ShowBrowserPages(MainView& view, bool useInternalHTMLViewer) {
    ShowPages(view, {kPageBrowser, kPageLog, kPageSignedData});
    // The viewer page is shown before the browser page is hidden, and the selection below is the
    // same in both modes.
    if (useInternalHTMLViewer) {
        ShowPages(view, {kPageHtmlViewer});
        HidePages(view, {kPageBrowser});
    }
    view.SelectPage(kPageBrowser);
    view.SetPrintEnabled(true);
    view.Repaint();
}

void ShowRichEditPages(MainView& view) { ShowAndSelect(view, {kPageRichEdit, kPageLog}, kPageRichEdit); }

void ShowRenderPages(MainView& view) { ShowAndSelect(view, {kPagePdf, kPageRichEdit}, kPageBrowser); }

void ShowPdfPagesWithSource(MainView& view) {
    ShowOnlyAndSelect(view, {kPagePdf, kPageLog, kPageDocumentViewer}, kPagePdf);
}

void ShowPdfPages(MainView& view) { ShowOnlyAndSelect(view, {kPagePdf, kPageLog}, kPagePdf); }

void ShowPdfPagesKeepOthers(MainView& view) {
    ShowAndSelect(view, {kPagePdf, kPageLog, kPageDocumentViewer}, kPagePdf);
}

void EnableSaveOptionsSigned(MainView& view) {
    view.SetSaveControlsEnabled(true);
    // The single mode is set after the whole group, so the group call cannot override the setting
    // for kSaveAll.
    view.SetSaveModeEnabled(kSaveAll, false);
    view.CheckSaveMode(kSaveP7m);
}

void EnableSaveOptionsAll(MainView& view) {
    view.SetSaveControlsEnabled(true);
    view.SetSaveModeEnabled(kSaveAll, false);
    view.SetSaveModeEnabled(kSaveP7m, true);
    view.CheckSaveMode(kSaveData);
}

void EnableSaveOptionsDefault(MainView& view) {
    view.SetSaveControlsEnabled(true);
    view.CheckSaveMode(kSaveAll);
}

void NavigateDocument(MainView& view, bool useInternalHTMLViewer, const std::filesystem::path& file) {
    ShowBrowserPages(view, useInternalHTMLViewer);
    view.NavigateBrowser(file.string());
    // Selected again after the navigation, so the browser page ends up in front even if loading
    // the document moved the selection.
    view.SelectPage(kPageBrowser);
}

void ShowSignedSource(MainView& view, const std::filesystem::path& textFile) {
    view.SetPageTabVisible(kPageSignedData, true);
    view.LoadSignedDataMemo(textFile);
}

void ShowRichText(MainView& view, const std::filesystem::path& file, bool richText) {
    ShowRichEditPages(view);
    view.LoadRichEdit(file, richText);
    view.SelectPage(kPageRichEdit);
}

}  // namespace vexel::payload
