// The generated-image decoder as one call: crop, corners, header, body, payload.
#include "synth_decoder.h"

#include <algorithm>
#include <cstring>

#include "export_guard.h"
#include "library_state.h"
#include "vexeldec.h"

namespace vexel::synth {

namespace {

constexpr int kMinimumSide = 28;
constexpr int64_t kCompressedCap = 50;
constexpr int64_t kRetryFactor = 5;
constexpr int kTooLarge = 8;

enum PictureType : uint8_t { kGrey = 0, kRgb = 1, kNothing = 2 };

// Ideal colours of a generated picture as (hue, saturation, lightness): red, green, blue,
// cyan, magenta, yellow, black, grey, white.
constexpr std::array<HslColour, 9> kIdealColours = {{{0, 1, 0.5},
                                                     {120, 1, 0.5},
                                                     {240, 1, 0.5},
                                                     {180, 1, 0.5},
                                                     {300, 1, 0.5},
                                                     {60, 1, 0.5},
                                                     {0, 0, 0},
                                                     {0, 0, 0.5},
                                                     {0, 0, 1}}};

struct Decoded {
    std::vector<uint8_t> payload;
    int customerCode = 0;
    int applicationCode = 0;
};

int decodePicture(const uint8_t* picture, int width, int height, bool rgb, int debug,
                  Decoded* result) {
    libraryState().currentPlaneNumber = 0;
    WorkingPicture working;
    if (prepareSyntheticImage(picture, width, height, rgb, &working) != 0) return 2;
    MarkerSet corners{};
    if (findSyntheticBounds(working, &corners) != 0) return 2;
    SyntheticHeader header;
    if (readSyntheticHeader(working, corners, debug, &header) != 0) return 2;
    if (header.codeType == 7 || header.codeType == 8)
        libraryState().colourReference = kIdealColours;

    if (decodeSyntheticBody(working, corners, header, debug, &result->payload) != 0) return 2;
    // A compressed payload may inflate to 50 times its length, or on a second try to five
    // times that; the decoded bytes are the same both times, so the second try only looks
    // again at their length.
    const int64_t cap =
        header.compressed ? kCompressedCap * header.payloadLength : header.payloadLength;
    const int64_t length = static_cast<int64_t>(result->payload.size());
    if (length > cap && (!header.compressed || length > kRetryFactor * cap)) return kTooLarge;
    result->customerCode = header.customerCode;
    result->applicationCode = header.applicationCode;
    return 0;
}

}  // namespace

}  // namespace vexel::synth

extern "C" VEXELDEC_API int SynthDecodeVexel(const uint8_t* picture, int width, int height,
                                             uint8_t type, uint8_t* out, int outCapacity,
                                             int* outLength, int* outCustomerCode,
                                             uint8_t* outApplicationCode, int debug) {
    return vexel::guardExport(2, 2, [&] {
        using namespace vexel::synth;
        if (!picture || !out || !outLength || !outCustomerCode || !outApplicationCode) return -1;
        if (width < kMinimumSide || height < kMinimumSide || outCapacity < 1 || type > kNothing)
            return 3;
        if (type == kNothing) return 0;
        Decoded decoded;
        const int r = decodePicture(picture, width, height, type == kRgb, debug, &decoded);
        if (r != 0) return r == kTooLarge ? kTooLarge : 2;
        if (decoded.payload.size() > static_cast<size_t>(outCapacity)) return 2;
        std::copy(decoded.payload.begin(), decoded.payload.end(), out);
        *outLength = static_cast<int>(decoded.payload.size());
        *outCustomerCode = decoded.customerCode;
        *outApplicationCode = static_cast<uint8_t>(decoded.applicationCode);
        return 0;
    });
}
