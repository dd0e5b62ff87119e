#include "jpeg_error.h"

#include <cstddef>

namespace vexel::platform::detail {

namespace {

JpegErrorTrap& TrapOf(j_common_ptr info) {
    // The manager is the trap's first member.
    return *reinterpret_cast<JpegErrorTrap*>(info->err);
}

[[noreturn]] void OnError(j_common_ptr info) {
    JpegErrorTrap& trap = TrapOf(info);
    info->err->format_message(info, trap.message);
    std::longjmp(trap.jump, 1);
}

// Warnings are silent, but coded data that ends before the picture does counts as damage
// (the library would fill the rest in grey).
void OnMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level == -1 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        TrapOf(info).dataEndedEarly = true;
    }
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
    static_assert(offsetof(JpegErrorTrap, manager) == 0);
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnError;
    trap.manager.emit_message = OnMessage;
    return &trap.manager;
}

}  // namespace vexel::platform::detail
