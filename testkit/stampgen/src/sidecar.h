#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "stamp_encoder.h"

namespace stampgen {

enum class Layout { Printed, Generated, Library };

std::string layoutName(Layout l);
Layout layoutFromName(const std::string& name);

// Where the symbol sits in the picture written.
struct Placement {
    Layout layout = Layout::Printed;
    int pixelsPerUnit = 2;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int channels = 1;
    int symbolX = 0;  // top-left of the symbol (outer corner of the top-left ring or finder)
    int symbolY = 0;
    int symbolWidthUnits = 0;
    int symbolHeightUnits = 0;
    bool scaleCrosses = false;
    bool onPage = false;
};

// Everything a picture encodes, so a test can compare what was decoded with what was meant.
nlohmann::json describeStamp(const EncodedStamp& s, std::span<const uint8_t> document,
                             const Placement& where);

}  // namespace stampgen
