// The corner rings that the tag search and the marker searches correlate against, and the
// template size of each template type.
#pragma once

#include <cstdint>
#include <vector>

namespace vexel {

// Template side by template type 0 .. 6; 0 for any other type.
int templateSize(int type);

// The template of ring type 2 .. 6 (type * type bytes, row-major). Rings of types 2, 3, 5 and 6
// have the given ring and background levels; type 4 is a 10 x 10 grey ring taken as stored,
// centred in its 20 x 20 template on level 255. Empty for any other type.
std::vector<uint8_t> ringTemplate(int type, uint8_t ringLevel, uint8_t backgroundLevel);

// Dark rings on a light background, as the tag search looks for them.
inline std::vector<uint8_t> tagRingTemplate(int type) { return ringTemplate(type, 0, 255); }

}  // namespace vexel
