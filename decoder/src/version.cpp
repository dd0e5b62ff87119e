#include <cstring>

#include "vexeldec.h"

namespace {

constexpr char kVersionText[] = "0.7.11.0-VC9";

}  // namespace

extern "C" VEXELDEC_API void GetVexelDecVersion(char* out) {
    if (out == nullptr) return;
    std::memcpy(out, kVersionText, sizeof kVersionText);
}
