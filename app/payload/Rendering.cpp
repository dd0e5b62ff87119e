/*
 * Turns an XML document into something the main window can show, by way of fixed file names in the
 * work folder. Both transformations go through one helper that takes the style sheet's name from
 * the document, and a standard exception there ends in one error box and false. The HTML route
 * goes on to the viewer in the same call. The PDF route is split, so TransformXMLToFO has to write
 * temp.fo before RenderFOToPDF is called for it.
 */
#include "Rendering.h"

#include <string>
#include <system_error>

#include "FileRoutines.h"
#include "PagePresentation.h"
#include "PageRoutines.h"
#include "StyleSheetReferences.h"
#include "Transformation.h"
#include "vexel/system/ProgramInfo.h"
#include "vexel/system/Process.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::MessageTable;

namespace {

constexpr int kUnmanageableDocumentEntry = 0;
constexpr int kCreatingFileEntry = 26;
constexpr int kViewingDocumentEntry = 27;

void ShowTransformationError(shell::MainView& view) {
    view.MessageBox(shell::BoxIcon::Error,
                    "libxslt.dll " + view.Text(MessageTable::Errors, kUnmanageableDocumentEntry));
}

// Transforms xmlFile with the style sheet its href names into output; false when an error was
// raised on the way (the XML unreadable, for one).
bool TransformWithItsStyleSheet(shell::MainView& view, const fs::path& workFolder,
                                const fs::path& xmlFile, const fs::path& output) {
    try {
        std::string name;
        ParserSXMLforSXSLTFileName(xmlFile, name);
        CheckXSLXMLXSL2FO(workFolder, xmlFile, workFolder / (name + ".xsl"), output);
        return true;
    } catch (const std::exception&) {
        ShowTransformationError(view);
        return false;
    }
}

}  // namespace

void RenderXMLToHTMLViewer(shell::MainView& view, const fs::path& workFolder, std::string_view xmlName) {
    const fs::path html = workFolder / "temp.htm";
    if (!TransformWithItsStyleSheet(view, workFolder, workFolder / std::string(xmlName), html)) return;
    shell::ShowPages(view, {shell::kPageLog, shell::kPageHtmlViewer});
    view.LoadHtmlViewer(html);
    view.SelectPage(shell::kPageHtmlViewer);
}

bool TransformXMLToFO(shell::MainView& view, const fs::path& workFolder, const fs::path& xmlFile) {
    return TransformWithItsStyleSheet(view, workFolder, xmlFile, workFolder / "temp.fo");
}

fs::path RenderedPdfPath(const fs::path& workFolder, const fs::path& foFile) {
    // stem() drops the last extension alone, so "temp.fo" gives "temp.pdf" and "a.b.fo" gives
    // "a.b.pdf"; the folder of foFile plays no part.
    return workFolder / (foFile.stem().string() + ".pdf");
}

bool RenderFOToPDF(shell::MainView& view, const fs::path& workFolder, const FoRendering& request) {
    view.ScriviLog(view.Text(MessageTable::Info, kCreatingFileEntry) + " PDF...", true);
    view.ProcessMessages();

    const fs::path programFolder =
        request.programFolder.empty() ? platform::ProgramFolder() : request.programFolder;
    const fs::path renderer = programFolder / std::string(kFoRendererName);
    const fs::path pdf = RenderedPdfPath(workFolder, request.foFile);
    std::error_code ec;
    // symlink_status looks at a link itself, so a link of this name is removed and its target
    // stays, while a folder is left alone. If the old PDF stayed, FileCanBeOpened below would take
    // it for the result of this run.
    if (!fs::is_directory(fs::symlink_status(pdf, ec))) fs::remove(pdf, ec);

    if (fs::is_regular_file(renderer, ec)) {
        // The two paths go as they are, one argument each: no shell, no quoting to break.
        const bool started = platform::RunProcessAndWait(
            renderer, {request.foFile.string(), workFolder.string()}, programFolder,
            [&view] { view.ProcessMessages(); });
        if (!started) {
            view.MessageBox(shell::BoxIcon::None,
                            view.Text(MessageTable::Errors, request.startErrorEntry));
            return false;
        }
    }

    view.ScriviLog(view.Text(MessageTable::Info, kViewingDocumentEntry), true);
    if (request.pages == PdfPages::KeepOthers) ShowPdfPagesKeepOthers(view);
    // Whether the renderer did its work is judged by the PDF alone: without one, WithSource and
    // Only leave the pages as they are, and the result is still true.
    if (shell::FileCanBeOpened(pdf)) {
        if (request.pages == PdfPages::WithSource) ShowPdfPagesWithSource(view);
        if (request.pages == PdfPages::Only) ShowPdfPages(view);
        view.LoadAndViewPDF(pdf);
    }
    return true;
}

}  // namespace vexel::payload
