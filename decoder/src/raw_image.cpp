#include "raw_image.h"

#include <fstream>

#include "export_guard.h"
#include "vexeldec.h"

namespace vexel {

int writeRawBytes(const char* path, const uint8_t* data, int64_t byteCount) {
    if (path == nullptr) return 1;
    if (data == nullptr) return 2;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return 3;
    // A negative length writes an empty file. A failed or short write is not reported.
    if (byteCount > 0) file.write(reinterpret_cast<const char*>(data), byteCount);
    file.flush();
    return 0;
}

int WriteRawRGBImage(const char* path, const uint8_t* data, int length) {
    return writeRawBytes(path, data, 3 * static_cast<int64_t>(length));
}

}  // namespace vexel

extern "C" VEXELDEC_API int WriteRawGrayImage(const char* path, const uint8_t* data, int length) {
    return vexel::guardExport(3, 3, [&] { return vexel::writeRawBytes(path, data, length); });
}
