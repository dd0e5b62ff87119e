// Payload archives (".qubs"): a zip whose "start.qusc" script shows, renders, downloads and
// checks the other files. A signed archive is verified before anything is unpacked or run.
#pragma once

#include <filesystem>

#include "PayloadContext.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

inline constexpr std::string_view kPayloadArchiveName = "temp.qubs";

// Application code 198 (unsigned) and 209, 210 (signed): the archive goes to W/temp.qubs, its
// entries into W (registered in FilesToDelete) and its script runs.
void CodApp_198_209_210_Parser2DQUBSZipPKCS7(PayloadContext& context,
                                             decoding::MemoryStream& stream, bool isSigned);

// An archive opened from disk: copied into the work folder under its own name when it lies
// elsewhere, only its script unpacked and run, with the archive itself as xslcopy's archive.
void ParserFile2DQUBSZip(PayloadContext& context, const std::filesystem::path& archive);

}  // namespace vexel::payload
