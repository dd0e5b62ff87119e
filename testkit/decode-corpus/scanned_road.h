// The scanned-stamp road (tag search and decode driver), as far as this build has it.
#pragma once

#include <cstdint>
#include <string>

#include "GlobalDefinitions.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::corpus {

// True when the tag search and the decode driver are both in this build.
bool ScannedRoadBuilt();
// What this build lacks of the scanned road; empty when it is complete.
std::string ScannedRoadMissing();

// The main window's choice: CheckSynteticImg with the program's tag search.
// Only when ScannedRoadBuilt(); otherwise throws std::logic_error.
bool TakenForGenerated(const platform::Bitmap& picture);

// DecodeVexel. Only when ScannedRoadBuilt(); otherwise throws std::logic_error.
int DecodeScanned(uint16_t& customer, uint8_t& application, decoding::MemoryStream& stream,
                  platform::Bitmap& picture);

}  // namespace vexel::corpus
