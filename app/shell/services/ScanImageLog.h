// The picture of the last decode attempt or paste, kept beside the log as a JPEG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace vexel::shell {

// Rows stored back to back without padding: 1 byte per pixel (grey) or 3 (R, G, B).
struct ScanPicture {
    std::span<const std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int channels = 1;
};

// Writes the picture with the encoder's default quality to ScanImageLogFile(), replacing the
// previous one. Throws std::invalid_argument for an empty or inconsistent picture and
// std::system_error when the file cannot be written.
void SaveScanImageToLogDir(const ScanPicture& picture);

// The same encoding into any file.
void SaveJpeg(const ScanPicture& picture, const std::filesystem::path& file);

}  // namespace vexel::shell
