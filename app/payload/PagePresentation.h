// The page and control operations the payload handlers show their results with.
#pragma once

#include <filesystem>
#include <string_view>

#include "MainView.h"

namespace vexel::payload {

void ShowLogSelectPdfPage(shell::MainView& view);
// Pages 2, 4 and 6; with the internal viewer also 7, and page 2 loses its tab but stays
// selected.
void ShowBrowserPages(shell::MainView& view, bool useInternalHTMLViewer);
void ShowRichEditPages(shell::MainView& view);
void ShowRenderPages(shell::MainView& view);
void ShowPdfPagesWithSource(shell::MainView& view);
void ShowPdfPages(shell::MainView& view);
void ShowPdfPagesKeepOthers(shell::MainView& view);

void EnableSaveOptionsSigned(shell::MainView& view);
void EnableSaveOptionsAll(shell::MainView& view);
void EnableSaveOptionsDefault(shell::MainView& view);

// ShowBrowserPages, the browser navigates to file, page 2 selected.
void NavigateDocument(shell::MainView& view, bool useInternalHTMLViewer,
                      const std::filesystem::path& file);

// The tab of page 6 made visible and its memo loaded with the text file.
void ShowSignedSource(shell::MainView& view, const std::filesystem::path& textFile);

// ShowRichEditPages, the rich-text view loaded with the file (rich text or plain), page 3.
void ShowRichText(shell::MainView& view, const std::filesystem::path& file, bool richText);

}  // namespace vexel::payload
