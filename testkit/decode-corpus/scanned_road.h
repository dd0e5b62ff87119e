// The scanned-stamp road: the library's searches installed as the program installs them, the
// main window's choice of road and the decode driver.
#pragma once

#include <cstdint>

#include "GlobalDefinitions.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::corpus {

// Installs the library's tag search, marker search and module sampler into the pipeline.
void InstallLibrarySearches();

// The main window's choice: true when CheckSynteticImg takes the picture for a generated one.
bool TakenForGenerated(const platform::Bitmap& picture);

// DecodeVexel.
int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  const platform::Bitmap& picture);

}  // namespace vexel::corpus
