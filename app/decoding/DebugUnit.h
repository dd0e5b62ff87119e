// The folder of the pipeline's debug output and its two writers. Every caller writes only when
// SaveDebugFiles is set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

// DebugDir := TestPathDir (the setting), created with its missing parents when absent.
void InitDebugDir(const std::filesystem::path& TestPathDir);

// Writes Grey (Rows x Columns) as an 8-bit grey Windows bitmap DebugDir/Name, replacing it.
// Always true; a file that cannot be written raises std::system_error.
bool SaveMatrixBitmap(const matrix_byte& Grey, int Rows, int Columns, const std::string& Name);

// Writes the first Count bytes of Buffer to DebugDir/Name, replacing it.
void SaveBufferToFile(std::span<const uint8_t> Buffer, int64_t Count, const std::string& Name);

}  // namespace vexel::decoding
