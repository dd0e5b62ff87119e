// Showing and hiding pages of the main window. Each returns true when at least one index was
// outside the page control; such an index is skipped, the others are still processed.
#pragma once

#include <vector>

#include "MainView.h"

namespace vexel::shell {

// Hides every page, then shows each listed one.
bool ShowOnlyPages(MainView& view, const std::vector<int>& pages);
bool ShowPages(MainView& view, const std::vector<int>& pages);
bool HidePages(MainView& view, const std::vector<int>& pages);

}  // namespace vexel::shell
