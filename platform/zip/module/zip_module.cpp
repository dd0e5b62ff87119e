// The zip module: this layer's engine over libzip, for the program that loads it with its first
// archive.
#include "zip_engine.h"

extern "C" __attribute__((visibility("default"))) const vexel::platform::zip::detail::ZipEngine*
VexelZipModule() {
    return &vexel::platform::zip::detail::LinkedEngine();
}
