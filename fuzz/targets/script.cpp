// The command script of a payload archive, line by line from the input (at most 64 lines), in
// a work folder with a few files and a folder. Whatever the lines say, nothing outside the
// work folder changes, no program starts and no download is tried.
#include <exception>
#include <string_view>

#include "ScriptingBatInternal.h"
#include "payload_surroundings.h"

using namespace vexel::payload;

namespace {
constexpr int kMaxLines = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vexel::fuzz::PayloadSurroundings surroundings;
    PayloadContext& context = surroundings.fresh();
    vexel::fuzz::WriteWorkFile("payload/W/a.xsl", std::span<const uint8_t>(
                                                      reinterpret_cast<const uint8_t*>("<xsl/>\n"), 7));
    vexel::fuzz::WriteWorkFile("payload/W/a.txt",
                               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("text\n"), 5));
    std::filesystem::create_directory(surroundings.work() / "sub");
    ScriptState state;
    state.ScriptArchiveName = "temp.qubs";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < kMaxLines && !text.empty(); ++n) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        try {
            (void)ExecuteScriptLine(context, state, line);
        } catch (const std::exception&) {
            // A line that fails raises; the script run reports it and goes on.
        }
    }
    surroundings.checkNothingOutsideChanged();
    return 0;
}
