/*
 * Writes debug output, grey bitmaps and raw byte dumps, into the folder named in the shared
 * decoder state. InitDebugDir sets that folder, and both writers resolve their file names against
 * it when they are called. A bitmap is first built whole in memory and then takes the same path
 * through writeFile as a byte dump, so failures to open or write surface there as exceptions.
 */
#include "DebugUnit.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vexel::decoding {

namespace {

std::filesystem::path debugFile(const std::string& name) {
    return std::filesystem::path(decoderState().DebugDir) / name;
}

void writeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno, std::generic_category(), file.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the test after it also catches a write that fails
    // only then, as on a full disk.
    out.close();
    if (!out) throw std::system_error(errno, std::generic_category(), file.string());
}

// Lowest byte first: 2835 = 0x0B13 in 4 bytes becomes 13 0B 00 00.
void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An uncompressed 8-bit bitmap with a grey palette: rows bottom-up, each padded to 4 bytes.
std::vector<uint8_t> greyBitmap(const matrix_byte& grey, int rows, int columns) {
    if (rows < 0 || columns < 0) throw std::length_error("SaveMatrixBitmap: negative size");
    // Rounds up to a multiple of 4: 5 columns give a stride of 8, so 3 padding bytes.
    const int64_t stride = (int64_t{columns} + 3) / 4 * 4;
    const int64_t pixelBytes = CheckedMul(stride, rows);
    constexpr int64_t kHeaderBytes = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(kHeaderBytes + pixelBytes));
    out.push_back('B');
    out.push_back('M');
    putLittleEndian(out, static_cast<uint64_t>(CheckedInt32(kHeaderBytes + pixelBytes)), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, kHeaderBytes, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<uint32_t>(columns), 4);
    // A positive height declares bottom-up rows, which the pixel loop below must match.
    putLittleEndian(out, static_cast<uint32_t>(rows), 4);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 8, 2);  // bits per pixel
    putLittleEndian(out, 0, 4);  // no compression
    putLittleEndian(out, static_cast<uint64_t>(pixelBytes), 4);
    putLittleEndian(out, 2835, 4);  // 72 dpi
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 256, 4);
    putLittleEndian(out, 256, 4);
    // Blue, green and red all equal g, so a pixel byte is its own grey level.
    for (int g = 0; g < 256; ++g) putLittleEndian(out, static_cast<uint32_t>(g * 0x010101), 4);
    for (int r = rows - 1; r >= 0; --r) {
        const auto& row = grey.at(r);
        for (int c = 0; c < columns; ++c) out.push_back(row.at(c));
        for (int64_t pad = columns; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

void InitDebugDir(const std::filesystem::path& TestPathDir) {
    LogEntry("InitDebugDir");
    decoderState().DebugDir = TestPathDir.string();
    std::error_code ignored;  // whether the folder could be made is not looked at
    if (!std::filesystem::is_directory(TestPathDir, ignored))
        std::filesystem::create_directories(TestPathDir, ignored);
}

bool SaveMatrixBitmap(const matrix_byte& Grey, int Rows, int Columns, const std::string& Name) {
    const std::filesystem::path file = debugFile(Name);
    std::error_code ignored;
    // Removed before the bitmap is built, so that no earlier image remains under this name when
    // greyBitmap throws on a negative size.
    std::filesystem::remove(file, ignored);
    writeFile(file, greyBitmap(Grey, Rows, Columns));
    return true;
}

void SaveBufferToFile(std::span<const uint8_t> Buffer, int64_t Count, const std::string& Name) {
    // Count may equal the buffer size; a refused Count leaves an existing file untouched.
    if (Count < 0 || static_cast<uint64_t>(Count) > Buffer.size())
        throw std::out_of_range("SaveBufferToFile: count beyond the buffer");
    writeFile(debugFile(Name), Buffer.first(static_cast<size_t>(Count)));
}

}  // namespace vexel::decoding
