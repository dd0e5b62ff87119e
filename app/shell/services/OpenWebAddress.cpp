/*
 * Gates the desktop's opener behind a prefix test, so other addresses never reach it.
 */
#include "OpenWebAddress.h"

#include "vexel/system/Process.h"

namespace vexel::shell {

bool IsWebAddress(std::string_view address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

bool OpenWebAddress(std::string_view address) {
    return IsWebAddress(address) && platform::OpenWithDesktop(address);
}

}  // namespace vexel::shell
