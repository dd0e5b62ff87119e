// Unsigned payload archives (a zip with its "start.qusc" script) as a decoded stamp hands them
// over: unpacked into the work folder and their script run. Nothing outside the work folder
// changes, no program starts and no download is tried.
#include <exception>

#include "GlobalDefinitions.h"
#include "PayloadArchive.h"
#include "payload_surroundings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vexel::fuzz::PayloadSurroundings surroundings;
    vexel::payload::PayloadContext& context = surroundings.fresh();
    context.CodApp = 198;
    vexel::decoding::MemoryStream stream;
    stream.Write({data, size});
    try {
        vexel::payload::CodApp_198_209_210_Parser2DQUBSZipPKCS7(context, stream, false);
    } catch (const std::exception&) {
        // The window's decode driving reports an error raised while a payload is handled.
    }
    surroundings.checkNothingOutsideChanged();
    return 0;
}
