// One picture through the decoding roads, in the steps the main window takes: the road choice,
// the decode, the joining of a document's stamps and the decompression of the payload.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vexel::corpus {

enum class RoadChoice {
    Auto,       // CheckSynteticImg decides, as the main window does
    Generated,  // DecodeVexel_SynteticImg only
    Scanned,    // DecodeVexel only
};

struct PictureOutcome {
    std::string road = "-";  // "generated" or "scanned"; "-" when no road ran
    // decoded, failed, part-stored (a part of a document whose other parts are missing),
    // part-refused, uncompress-failed, unreadable (the file did not load), exception
    std::string result;
    std::string lastError;
    uint16_t customerCode = 0;
    uint8_t applicationCode = 0;
    bool hasPayload = false;  // decoded: the payload after joining and decompression
    std::vector<uint8_t> payload;
    double milliseconds = 0;  // from the road choice to the payload, loading excluded
};

PictureOutcome RunPicture(const std::filesystem::path& file, RoadChoice choice);

}  // namespace vexel::corpus
