// The TIFF and GIF decoders as the program sees them: the pictures module's, loaded with the
// first such file.
#include <stdexcept>

#include "decoders.h"
#include "rare_codecs.h"
#include "vexel/system/ProgramModule.h"

namespace vexel::platform::detail {
namespace {

const RareCodecs& Module() {
    static const RareCodecs* const codecs = [] {
        try {
            auto entry = reinterpret_cast<RareCodecsEntry>(LoadProgramModule(
                kPicturesModuleFile, VEXEL_PICTURES_MODULE, kPicturesModuleEntry, "The TIFF and GIF reader"));
            return entry();
        } catch (const std::runtime_error& e) {
            throw BitmapError(e.what());
        }
    }();
    return *codecs;
}

}  // namespace

Bitmap DecodeTiff(std::span<const uint8_t> data) { return Module().decodeTiff(data); }
Bitmap DecodeGif(std::span<const uint8_t> data) { return Module().decodeGif(data); }

}  // namespace vexel::platform::detail
