// The scanned-stamp road: the main window's choice of road and the decode driver.
#pragma once

#include <cstdint>

#include "GlobalDefinitions.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::corpus {

// The main window's choice: true when CheckSynteticImg takes the picture for a generated one.
bool TakenForGenerated(const platform::Bitmap& picture);

// DecodeVexel.
int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  const platform::Bitmap& picture);

}  // namespace vexel::corpus
