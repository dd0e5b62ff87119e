/*
 * Passes the road choice and the scanned decode straight to the decoder, so that callers need not
 * include DecVexel.h themselves.
 */
#include "scanned_road.h"

#include "DecVexel.h"

namespace vexel::corpus {

bool TakenForGenerated(const platform::Bitmap& picture) {
    return decoding::CheckSynteticImg(picture);
}

int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  const platform::Bitmap& picture) {
    return decoding::DecodeVexel(customer, application, stream, picture);
}

}  // namespace vexel::corpus
