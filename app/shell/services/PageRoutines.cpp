/*
 * Switches the tab and the sheet of pages together, since a page counts as shown only with both
 * visible. The three public functions share SetPages, which reports bad indices.
 */
#include "PageRoutines.h"

namespace vexel::shell {

namespace {

bool SetPages(MainView& view, const std::vector<int>& pages, bool visible) {
    bool badIndex = false;
    for (int page : pages) {
        // With 11 pages, 0 to 10 are valid; a bad index does not stop the later ones.
        if (page < 0 || page >= view.PageCount()) {
            badIndex = true;
            continue;
        }
        view.SetPageTabVisible(page, visible);
        view.SetPageSheetVisible(page, visible);
    }
    return badIndex;
}

}  // namespace

bool ShowOnlyPages(MainView& view, const std::vector<int>& pages) {
    // Everything is hidden first, so an empty list leaves no page shown.
    for (int page = 0; page < view.PageCount(); ++page) {
        view.SetPageTabVisible(page, false);
        view.SetPageSheetVisible(page, false);
    }
    return SetPages(view, pages, true);
}

bool ShowPages(MainView& view, const std::vector<int>& pages) {
    return SetPages(view, pages, true);
}

bool HidePages(MainView& view, const std::vector<int>& pages) {
    return SetPages(view, pages, false);
}

}  // namespace vexel::shell
