// Handing a web address to the user's browser.
#pragma once

#include <string_view>

namespace vexel::shell {

// True when the address begins with "http://" or "https://".
bool IsWebAddress(std::string_view address);

// Opens a web address with the desktop; anything else (a path, "N", another scheme) is
// ignored. True when it was handed on.
bool OpenWebAddress(std::string_view address);

}  // namespace vexel::shell
