// The decode of a picture of a scanned or photographed stamp: tag search, the header stage over
// grey attempts and template sets, the body stage over grey attempts and symbol sets; and the
// two picture tests the main window runs before a decode.
#pragma once

#include <cstdint>

#include "GlobalDefinitions.h"
#include "ImageProcessingVxl.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::decoding {

// The body symbol set index + 1 (1 to 12) when Stream holds the corrected payload, 0 on
// failure with the reason in LastError. The codes receive the decoder state's on every exit.
int DecodeVexel(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream,
                const platform::Bitmap& Image);

// The header stage on GrayMatrix (Grey), from the current AttemptIndex to grey mode 4; Mirrored
// tells that the header was read on the grey image turned by 180 degrees. Memo, when given,
// keeps the last marker search (see AdjustGray).
bool DecodificaHeader(platform::Bitmap& Picture, matrix_byte& Grey, bool& Mirrored,
                      MarkerSearchMemo* Memo = nullptr);

// One header attempt over the template sets 0 to HeaderSymbolSetTries.
bool DecodeHeader(const matrix_byte& Grey);

// One body attempt over the symbol sets: the set index + 1 on success, 0 on failure.
int DecodeBody(MemoryStream& Stream, const matrix_byte& Grey);

// 0 when the picture holds a tag; pictures below 402 x 25 pixels are not searched.
int CheckTagImg(const platform::Bitmap& Image);

// Whether the picture is taken for a clean generated stamp, with the tag search of this unit.
bool CheckSynteticImg(const platform::Bitmap& Image);

}  // namespace vexel::decoding
