// Printing as the window sees it: every call goes to the printing module, loaded with the
// first print (see print/PrintModule.h). Throws std::runtime_error saying why when the module
// cannot be loaded.
#pragma once

#include "print/PrintModule.h"

namespace vexel::ui {

const PrintModule& Printing();

}  // namespace vexel::ui
