// The module sampling exports: one module, and the walk over the whole body.
#include <cstdint>

#include "export_guard.h"
#include "module_sampling.h"
#include "vexeldec.h"

extern "C" {

// Takes y before x, while matchModule takes x before y.
int ZJ_ValutaSimbolo(int* outTemplate, int* outX, int* outY, int flags, int rows, int lastTemplate,
                     int radius, int y, int x, int stride, int height, const uint8_t* grey,
                     const uint8_t* templates, const uint8_t* centres) {
    return vexel::guardExport(2, 2, [&] {
        // matchModule does not test its pointers, so they are refused here with -1. The centres
        // are required even when the flags leave the centre score out.
        if (!grey || !templates || !centres || !outTemplate || !outX || !outY) return -1;
        const vexel::GreyView image{grey, stride, height};
        const vexel::TemplateBank bank{templates, centres, rows, lastTemplate};
        vexel::ModuleMatch match;
        const int r = vexel::matchModule(image, bank, flags, radius, x, y, &match);
        // The three outputs are written only after a match; on any other result they keep the
        // caller's values.
        if (r != 0) return r;
        *outTemplate = match.templateIndex;
        *outX = match.x;
        *outY = match.y;
        return 0;
    });
}

int ZJ_DecodeBodyToStream(const uint8_t* grey, const uint8_t* rgb, int width, int height,
                          int lastColumn, int lastLine, const uint8_t* templates,
                          const uint8_t* centres, int unitsPerModule, int headerUnits, int flags,
                          int templateRows, int lastTemplate, int radius, int sideUnits,
                          int marginUnits, int topLeftX, int topLeftY, int topRightX, int topRightY,
                          int bottomLeftX, int bottomLeftY, int maxX, int maxY, int anchorX,
                          int anchorY, int codeType, uint8_t* out, int* lastIndex, int* positions) {
    return vexel::guardExport(101, 100, [&] {
        // The width serves as the stride of the grey image and of the RGB crops, so rows must
        // follow each other without padding.
        const vexel::GreyView image{grey, width, height};
        const vexel::TemplateBank bank{templates, centres, templateRows, lastTemplate};
        // Every field is assigned below, so none of the struct's defaults applies here; a field
        // added to BodyLayout would silently keep its default until it is set here too.
        vexel::BodyLayout layout;
        layout.lastColumn = lastColumn;
        layout.lastLine = lastLine;
        layout.unitsPerModule = unitsPerModule;
        layout.headerUnits = headerUnits;
        layout.sideUnits = sideUnits;
        layout.marginUnits = marginUnits;
        layout.radius = radius;
        layout.flags = flags;
        layout.topLeft = {topLeftX, topLeftY};
        layout.topRight = {topRightX, topRightY};
        layout.bottomLeft = {bottomLeftX, bottomLeftY};
        layout.maxX = maxX;
        layout.maxY = maxY;
        layout.anchor = {anchorX, anchorY};
        layout.codeType = codeType;
        return vexel::sampleBody(image, rgb, bank, layout, {out, lastIndex, positions});
    });
}

}  // extern "C"
