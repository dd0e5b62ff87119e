#pragma once

#include "picture.h"
#include "sidecar.h"
#include "stamp_encoder.h"

namespace stampgen {

inline constexpr int kA4Width300 = 2480;
inline constexpr int kA4Height300 = 3508;

struct RenderOptions {
    Layout layout = Layout::Printed;
    int pixelsPerUnit = 2;  // printed layout: 2, 3 or 4
    int quietUnits = 10;
    bool scaleCrosses = true;
    bool onPage = false;  // place the printed stamp on a white A4 page at 300 dpi
    int pageX = 300;
    int pageY = 300;
};

struct RenderedStamp {
    Picture picture;
    Placement placement;
};

RenderedStamp renderStamp(const EncodedStamp& s, const RenderOptions& o);

}  // namespace stampgen
