// The hand-over of a decoded payload to the payload handlers.
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "TFormMain.h"

namespace vexel::ui {

void TFormMain::HandOver(decoding::MemoryStream& payload, bool decompressed) {
    // The payload handlers are not part of this build yet: the decode ends here and the log
    // says what would have been handed over.
    shell::WriteLog("Msg", shell::kLogDetail,
                    "Payload of " + std::to_string(payload.Size()) + " bytes (" +
                        (decompressed ? "decompressed" : "not compressed") +
                        ") not handed over: no payload handlers in this build");
    if (seams.handOver) seams.handOver(payload);
}

}  // namespace vexel::ui
