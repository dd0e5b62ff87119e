#include "scanned_road.h"

#include <concepts>
#include <stdexcept>

#include "DecSynImg.h"

// The decode driver and the tag search are separate units; either may be absent from a build.
// Each call below is used only when a declaration with the expected parameters is visible, so
// this file builds with or without them and never stands in for a missing one.
#if __has_include("DecVexel.h")
#include "DecVexel.h"
#endif
#if __has_include("ImageProcessingVxl.h")
#include "ImageProcessingVxl.h"
#endif

namespace vexel::decoding {
// Keep both names declared when their units are absent; nothing can call these.
struct AbsentFromThisBuild;
void DecodeVexel(AbsentFromThisBuild*);
void FindTagAndCrop(AbsentFromThisBuild*);
}  // namespace vexel::decoding

namespace vexel::corpus {
namespace {

template <class Picture>
constexpr bool kHasDecodeVexel = requires(uint16_t& customer, uint8_t& application,
                                          decoding::MemoryStream& stream, Picture& picture) {
    { decoding::DecodeVexel(customer, application, stream, picture) } -> std::convertible_to<int>;
};

template <class Picture>
constexpr bool kHasFindTagAndCrop = requires(Picture& picture, int& sampling, float& angle,
                                             int& left, int& top, int& right, int& bottom) {
    {
        decoding::FindTagAndCrop(uint8_t{0}, picture, sampling, angle, left, top, right, bottom)
        } -> std::convertible_to<int>;
};

template <class Picture>
bool CheckGenerated(const Picture& picture) {
    if constexpr (kHasFindTagAndCrop<Picture>) {
        return decoding::CheckSynteticImg(picture, [](Picture& copy, int& sampling, float& angle) {
            int left = 0, top = 0, right = 0, bottom = 0;
            return static_cast<int>(decoding::FindTagAndCrop(uint8_t{0}, copy, sampling, angle,
                                                             left, top, right, bottom));
        });
    } else {
        throw std::logic_error("the tag search is not in this build");
    }
}

template <class Picture>
int Decode(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
           Picture& picture) {
    if constexpr (kHasDecodeVexel<Picture>) {
        return decoding::DecodeVexel(customer, application, stream, picture);
    } else {
        throw std::logic_error("the decode driver is not in this build");
    }
}

}  // namespace

bool ScannedRoadBuilt() { return ScannedRoadMissing().empty(); }

std::string ScannedRoadMissing() {
    std::string missing;
    if (!kHasFindTagAndCrop<platform::Bitmap>)
        missing += "FindTagAndCrop (tag search and cropping, unit ImageProcessingVxl)";
    if (!kHasDecodeVexel<platform::Bitmap>) {
        if (!missing.empty()) missing += "; ";
        missing += "DecodeVexel (decode driver, unit DecVexel)";
    }
    return missing;
}

bool TakenForGenerated(const platform::Bitmap& picture) { return CheckGenerated(picture); }

int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  platform::Bitmap& picture) {
    return Decode(customer, application, stream, picture);
}

}  // namespace vexel::corpus
