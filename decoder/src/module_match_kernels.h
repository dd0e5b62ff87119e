// The search of matchModule: every window within the radius scored against every template, the
// first lowest score in scan order (dy, then dx, then template) kept.
#pragma once

#include "module_sampling.h"

namespace vexel::kernels {

// Windows whose top row plus `rowsRead` passes the image height, or whose right edge passes the
// stride, are skipped. False when no window fits. x and y are already raised to the radius.
bool searchModuleWindows(const GreyView& image, const TemplateBank& bank, int flags, int radius,
                         int x, int y, int rowsRead, ModuleMatch* match);

// Tests run the plain loops on processors that have AVX2 too.
void useVectorModuleMatching(bool enabled);

}  // namespace vexel::kernels
