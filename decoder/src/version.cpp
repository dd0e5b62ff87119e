/*
 * Copies a fixed version text into the caller's buffer; a null buffer is left alone.
 */
#include <cstring>

#include "export_guard.h"
#include "vexeldec.h"

namespace {

constexpr char kVersionText[] = "0.7.11.0-VC9";

}  // namespace

extern "C" VEXELDEC_API void GetVexelDecVersion(char* out) {
    vexel::guardExport([&] {
        if (out == nullptr) return;
        // sizeof counts the terminating zero, so out needs room for 13 bytes.
        std::memcpy(out, kVersionText, sizeof kVersionText);
    });
}
