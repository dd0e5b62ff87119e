/*
 * Pins down, for each page operation, which tabs are shown, which page is selected and whether
 * printing is enabled, then does the same for the save options and the source and text displays.
 * Each operation acts on a recording view whose starting state is set so that something left
 * unchanged can be seen.
 */
#include "PagePresentation.h"

#include <gtest/gtest.h>

#include <functional>

#include "PageRoutines.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

using shell::testing::RecordingMainView;

struct PageCase {
    const char* name;
    std::function<void(RecordingMainView&)> operation;
    // Pages 0 and 9 tell two kinds of operation apart: ShowPdfPages ends with {1, 4} because it
    // hides the others, while ShowPdfPagesKeepOthers still has 0 and 9.
    std::vector<int> shown;  // starting from pages 0 and 9 shown
    // May name a page whose tab is hidden: ShowBrowserPages with true selects 2 while showing 7
    // instead.
    int selected;
    bool print;
};

TEST(PagePresentation, EachOperationShowsSelectsAndEnablesAsItsTableSays) {
    const std::vector<PageCase> cases = {
        {"ShowLogSelectPdfPage", ShowLogSelectPdfPage, {0, 4, 9}, 1, false},
        {"ShowBrowserPages", [](auto& v) { ShowBrowserPages(v, false); }, {0, 2, 4, 6, 9}, 2, true},
        {"ShowBrowserPages internal", [](auto& v) { ShowBrowserPages(v, true); }, {0, 4, 6, 7, 9}, 2, true},
        {"ShowRichEditPages", ShowRichEditPages, {0, 3, 4, 9}, 3, true},
        {"ShowRenderPages", ShowRenderPages, {0, 1, 3, 9}, 2, true},
        {"ShowPdfPagesWithSource", ShowPdfPagesWithSource, {1, 4, 5}, 1, true},
        {"ShowPdfPages", ShowPdfPages, {1, 4}, 1, true},
        {"ShowPdfPagesKeepOthers", ShowPdfPagesKeepOthers, {0, 1, 4, 5, 9}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, since some operations keep tabs they did not set.
        RecordingMainView view;
        shell::ShowOnlyPages(view, {0, 9});
        view.SelectPage(0);
        c.operation(view);
        EXPECT_EQ(view.ShownPages(), c.shown);
        EXPECT_EQ(view.activePage, c.selected);
        EXPECT_EQ(view.printEnabled, c.print);
    }
}

TEST(PagePresentation, InternalViewerLeavesTheBrowserSheetSelectedWithoutItsTab) {
    RecordingMainView view;
    ShowBrowserPages(view, true);
    EXPECT_FALSE(view.tabVisible[shell::kPageBrowser]);
    EXPECT_EQ(view.activePage, shell::kPageBrowser);
    EXPECT_EQ(view.repaintCount, 1);
    // Navigating brings back the tab that the internal viewer had hidden.
    NavigateDocument(view, false, "/w/temp.xml");
    EXPECT_EQ(view.browserTarget, "/w/temp.xml");
    EXPECT_TRUE(view.tabVisible[shell::kPageBrowser]);
}

TEST(PagePresentation, SaveOptions) {
    struct SaveCase {
        const char* name;
        void (*operation)(shell::MainView&);
        // State of the three save modes afterwards. The checked one is set separately and has to
        // be among those enabled.
        std::array<bool, 3> enabled;
        int checked;
    };
    const std::vector<SaveCase> cases = {
        {"signed", EnableSaveOptionsSigned, {false, false, true}, shell::kSaveP7m},
        {"all", EnableSaveOptionsAll, {false, true, true}, shell::kSaveData},
        {"default", EnableSaveOptionsDefault, {true, false, true}, shell::kSaveAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMainView view;
        // An operation has to switch modes off as well as on: "all" must turn the first off and
        // the second on.
        view.saveModeEnabled = {true, false, true};  // left by an earlier document
        c.operation(view);
        EXPECT_TRUE(view.saveControlsEnabled);
        EXPECT_EQ(view.saveModeEnabled, c.enabled);
        EXPECT_EQ(view.checkedSaveMode, c.checked);
    }
}

TEST(PagePresentation, SourceAndRichTextDisplays) {
    RecordingMainView view;
    // Hidden first, so that the check below shows ShowSignedSource itself made the tab visible.
    view.tabVisible[shell::kPageSignedData] = false;
    ShowSignedSource(view, "/w/temp.xml");
    EXPECT_TRUE(view.tabVisible[shell::kPageSignedData]);
    EXPECT_EQ(view.signedDataFile, "/w/temp.xml");
    ShowRichText(view, "/w/temp.txt", false);
    EXPECT_EQ(view.richEditFile, "/w/temp.txt");
    EXPECT_FALSE(view.richEditIsRichText);
    EXPECT_EQ(view.activePage, shell::kPageRichEdit);
}

}  // namespace
}  // namespace vexel::payload
