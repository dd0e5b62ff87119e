// The pictures module: the TIFF and GIF decoders of this layer, for the program that loads it
// with its first such file.
#include "decoders.h"
#include "rare_codecs.h"

namespace {

const vexel::platform::detail::RareCodecs kCodecs{vexel::platform::detail::DecodeTiff,
                                                  vexel::platform::detail::DecodeGif};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vexel::platform::detail::RareCodecs*
VexelPicturesModule() {
    return &kCodecs;
}
