/*
 * Turns an encoded stamp into the finished picture plus a record of where the symbol lies in it.
 * The stamp's rules must match the layout asked for, since each rule set has its own renderer and
 * geometry. The record is filled in step with the picture: the symbol position first, then its
 * shift if the stamp goes onto a page, and the picture size last.
 */
#include "render.h"

#include <stdexcept>

#include "library_layout.h"
#include "program_layout.h"

namespace stampgen {

RenderedStamp renderStamp(const EncodedStamp& s, const RenderOptions& o) {
    if (o.quietUnits < 1) throw std::invalid_argument("the quiet zone needs at least one unit");
    RenderedStamp out;
    Placement& p = out.placement;
    p.layout = o.layout;
    if (o.layout == Layout::Library) {
        if (s.options.rules != Rules::Library)
            throw std::logic_error("stamp not encoded for the library layout");
        out.picture = renderLibraryLayout(s, o.quietUnits);
        const LibraryGeometry g = LibraryGeometry::of(s);
        p.pixelsPerUnit = 1;
        p.symbolWidthUnits = g.width;
        p.symbolHeightUnits = g.height;
        p.symbolX = p.symbolY = o.quietUnits;
    } else {
        if (s.options.rules != Rules::Program)
            throw std::logic_error("stamp not encoded for the program's layouts");
        ProgramLayoutOptions lo;
        lo.generated = o.layout == Layout::Generated;
        lo.pixelsPerUnit = lo.generated ? 1 : o.pixelsPerUnit;
        if (!lo.generated && (lo.pixelsPerUnit < 2 || lo.pixelsPerUnit > 4))
            throw std::invalid_argument("a printed stamp takes 2, 3 or 4 pixels per unit");
        lo.quietUnits = o.quietUnits;
        lo.scaleCrosses = o.scaleCrosses && !lo.generated;
        out.picture = renderProgramLayout(s, lo);
        const ProgramGeometry g = ProgramGeometry::of(s);
        p.pixelsPerUnit = lo.pixelsPerUnit;
        p.symbolWidthUnits = g.widthUnits;
        p.symbolHeightUnits = g.heightUnits;
        // Positions are in pixels: 10 quiet units at 3 pixels per unit put the symbol at 30, and a
        // page position of 300 later moves it to 330.
        p.symbolX = p.symbolY = o.quietUnits * lo.pixelsPerUnit;
        p.scaleCrosses = lo.scaleCrosses;
    }
    if (o.onPage) {
        Picture page(kA4Width300, kA4Height300, out.picture.channels());
        if (o.pageX < 0 || o.pageY < 0 || o.pageX + out.picture.width() > page.width() ||
            o.pageY + out.picture.height() > page.height())
            throw std::invalid_argument("the stamp does not fit the A4 page at that position");
        page.paste(out.picture, o.pageX, o.pageY);
        out.picture = std::move(page);
        p.symbolX += o.pageX;
        p.symbolY += o.pageY;
        p.onPage = true;
    }
    // Read only after the page step, so a stamp on a page reports the page's size and not its own.
    p.pictureWidth = out.picture.width();
    p.pictureHeight = out.picture.height();
    p.channels = out.picture.channels();
    return out;
}

}  // namespace stampgen
