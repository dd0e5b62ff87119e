// A PDF document as page 1 of the main window shows it: its page count and each page
// rendered at a resolution.
#pragma once

#include <QImage>
#include <filesystem>
#include <memory>

namespace vexel::ui {

class PdfPages {
  public:
    virtual ~PdfPages() = default;
    virtual int PageCount() const = 0;
    // Page 1 to PageCount() at dpi dots per inch; a null image when it cannot be rendered.
    virtual QImage RenderPage(int page, int dpi) const = 0;
};

}  // namespace vexel::ui
