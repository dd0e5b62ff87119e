#pragma once

namespace vexel {

// floor(x), or ceil(x) when the fraction is at least one half: halves go up, also below 0
// (-2.5 gives -2). The geometry code rounds pixel coordinates this way.
int roundHalfUp(double x);

}  // namespace vexel
