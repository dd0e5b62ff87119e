#include "scanned_road.h"

#include "DecBody.h"
#include "DecVexel.h"
#include "ImageProcessingVxl.h"
#include "vexeldec.h"

namespace vexel::corpus {

void InstallLibrarySearches() {
    decoding::SetTagFinder(ZJ_FindTag);
    decoding::SetMarkerFinder(ZJ_ImageProcessFindMarkers);
    decoding::SetBodySampler(ZJ_DecodeBodyToStream);
}

bool TakenForGenerated(const platform::Bitmap& picture) {
    return decoding::CheckSynteticImg(picture);
}

int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  const platform::Bitmap& picture) {
    return decoding::DecodeVexel(customer, application, stream, picture);
}

}  // namespace vexel::corpus
