/*
 * Rounds from the floor, so -2.7 has fraction 0.3 and gives -3.
 */
#include "rounding.h"

#include <cmath>

namespace vexel {

int roundHalfUp(double x) {
    const double f = std::floor(x);
    return static_cast<int>(x - f >= 0.5 ? std::ceil(x) : f);
}

}  // namespace vexel
