// The body sampler and the single-module match of the library, with geometry, templates and
// image from the input. The index of the last module it writes must lie inside its output.
#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr int kMaxSide = 500;
constexpr int kTemplateBytes = 144;
// Added once per bank, after all its templates.
constexpr int kTemplatePadding = 48;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scalars take 81 bytes off the front: twenty ranges of four bytes and one single byte.
    // Adding or reordering a read changes what every stored input means. Past the end of the input
    // a range gives its lower bound.
    FuzzInput in(data, size);
    // Columns, lines and templates are passed as the last index, so 0 still means one of them.
    const int lastColumn = static_cast<int>(in.range(0, 40));
    const int lastLine = static_cast<int>(in.range(0, 20));
    const int unitsPerModule = static_cast<int>(in.range(0, 8));
    const int headerUnits = static_cast<int>(in.range(0, 24));
    const int flags = static_cast<int>(in.range(0, 7));
    const int templateRows = (in.take<uint8_t>() & 1) ? 16 : 12;
    const int lastTemplate = static_cast<int>(in.range(0, 7));
    const int radius = static_cast<int>(in.range(0, 2));
    const int sideUnits = static_cast<int>(in.range(0, 24));
    const int marginUnits = static_cast<int>(in.range(0, 24));
    int corner[6];
    // Corners run from -16 to 516, so they can lie outside the picture on either side.
    for (int& c : corner) c = static_cast<int>(in.range(-16, kMaxSide + 16));
    const int maxX = static_cast<int>(in.range(0, kMaxSide + 32));
    const int maxY = static_cast<int>(in.range(0, kMaxSide + 32));
    const int anchorX = static_cast<int>(in.range(-16, kMaxSide));
    const int anchorY = static_cast<int>(in.range(-16, kMaxSide));
    const int codeType = static_cast<int>(in.range(0, 9));

    // With lastTemplate 7 each bank has 144 x 8 + 48 = 1200 bytes. A short input leaves the tail
    // zero, but the bank keeps its full size.
    const size_t bankBytes = size_t(kTemplateBytes) * (lastTemplate + 1) + kTemplatePadding;
    std::vector<uint8_t> templates(bankBytes), centres(bankBytes);
    const auto t = in.bytes(bankBytes);
    std::copy(t.begin(), t.end(), templates.begin());
    const auto c = in.bytes(bankBytes);
    std::copy(c.begin(), c.end(), centres.begin());
    const vexel::fuzz::GreyPicture p = vexel::fuzz::TakeGreyPicture(in, kMaxSide);
    std::vector<uint8_t> rgb(p.pixels.size() * 3);
    // Grey repeated in three channels: bytes 0 to 2 come from pixel 0, bytes 3 to 5 from pixel 1.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = p.pixels[i / 3];

    // At most 41 x 21 = 861 modules, each with one output byte and two ints in positions.
    const size_t modules = size_t(lastColumn + 1) * size_t(lastLine + 1);
    std::vector<uint8_t> out(modules);
    std::vector<int> positions(2 * modules);
    int lastIndex = -1;
    const int r = ZJ_DecodeBodyToStream(
        p.pixels.data(), rgb.data(), p.width, p.height, lastColumn, lastLine, templates.data(),
        centres.data(), unitsPerModule, headerUnits, flags, templateRows, lastTemplate, radius,
        sideUnits, marginUnits, corner[0], corner[1], corner[2], corner[3], corner[4], corner[5],
        maxX, maxY, anchorX, anchorY, codeType, out.data(), &lastIndex, positions.data());
    // An index of -1 passes as no module written; adding 1 before the cast makes it 0 instead of a
    // huge size_t.
    if (r == 0) FUZZ_CHECK(lastIndex >= -1 && size_t(lastIndex + 1) <= modules, "last module index");

    // Starting at -1 makes a call that reports success without setting these fail the checks.
    int matched = -1, mx = -1, my = -1;
    if (ZJ_ValutaSimbolo(&matched, &mx, &my, flags, templateRows, lastTemplate, radius, anchorY,
                         anchorX, p.width, p.height, p.pixels.data(), templates.data(),
                         centres.data()) == 0) {
        FUZZ_CHECK(matched >= 0 && matched <= lastTemplate, "matched template index");
        // The whole window must fit: in a picture 20 pixels wide, mx may be at most 8.
        FUZZ_CHECK(mx >= 0 && my >= 0 && mx + 12 <= p.width && my + templateRows <= p.height,
                   "matched window outside the image");
    }
    return 0;
}
