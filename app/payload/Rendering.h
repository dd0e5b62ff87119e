// Showing a transformed XML document: through the internal HTML viewer, or as XSL-FO rendered
// to PDF by the sibling program Ostrinel in the program folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "MainView.h"

namespace vexel::payload {

// The file name of the XSL-FO renderer in the program folder.
inline constexpr std::string_view kFoRendererName = "Ostrinel";

// Transforms workFolder/xmlName with the style sheet its href names (last segment, in the work
// folder) into workFolder/temp.htm and shows it in the internal viewer (pages 4 and 7, page 7
// selected). An error on the way: the box "libxslt.dll " + ErrorsList 0, nothing shown.
void RenderXMLToHTMLViewer(shell::MainView& view, const std::filesystem::path& workFolder,
                           std::string_view xmlName);

// Transforms xmlFile with the style sheet its href names into workFolder/temp.fo. False (after
// the box "libxslt.dll " + ErrorsList 0) when an error was raised on the way; true otherwise,
// whether or not the style sheet applied (temp.fo then does not exist).
bool TransformXMLToFO(shell::MainView& view, const std::filesystem::path& workFolder,
                      const std::filesystem::path& xmlFile);

// The page operation a caller wants before the PDF is loaded.
enum class PdfPages {
    WithSource,      // ShowPdfPagesWithSource
    Only,            // ShowPdfPages
    KeepOthers,      // ShowPdfPagesKeepOthers, applied whether or not the PDF exists
};

struct FoRendering {
    std::filesystem::path foFile;         // usually workFolder/temp.fo
    int startErrorEntry = 12;             // ErrorsList entry when the renderer cannot start
    PdfPages pages = PdfPages::WithSource;
    std::filesystem::path programFolder;  // empty: the running program's folder
};

// The PDF the renderer writes for an FO file: workFolder / (FO file's base name + ".pdf").
std::filesystem::path RenderedPdfPath(const std::filesystem::path& workFolder,
                                      const std::filesystem::path& foFile);

// The XSL-FO rendering sequence: "Creating file PDF..." in the message log, the renderer run
// with the FO file and the work folder as its two arguments (no shell), "Viewing document...",
// and the PDF shown when it was written. The PDF of an earlier run is removed first. False when
// the renderer exists but cannot be started (the error box has been shown; the caller ends);
// a missing renderer renders nothing and is not reported.
bool RenderFOToPDF(shell::MainView& view, const std::filesystem::path& workFolder,
                   const FoRendering& request);

}  // namespace vexel::payload
