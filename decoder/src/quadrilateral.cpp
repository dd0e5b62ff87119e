/*
 * Provides distances, angles and slopes for image points and judges whether four marker corners
 * form a plausible rectangle. validateMarkerQuad measures the sides, compares the angle at each
 * corner with a right angle and, in mode 1, may rewrite one corner from the other three. The
 * checks return 0 for success, isAxisAligned included. Since y grows downwards, lineAngle is
 * positive for a line falling to the right, while edgeSlope is negative for it.
 */
#include "quadrilateral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "rounding.h"

namespace vexel {
namespace {

constexpr double kRightAngle = 1.570796;

// Zero itself becomes -1e-7. For slopes 1 and -1 the divisor 1 + m1 * m2 is 0, and the angle comes
// out near minus a right angle, so callers compare absolute values.
double awayFromZero(double v) {
    if (std::fabs(v) < 1e-7) return v > 0 ? 1e-7 : -1e-7;
    return v;
}

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

int spanResult(int a, int b) { return checkMarkerSpan(a, b) != 0 ? 3 : 0; }

}  // namespace

int pointDistance(int x1, int y1, int x2, int y2) {
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    return roundHalfUp(std::sqrt(dx * dx + dy * dy));
}

float lineAngle(Point p, Point q) {
    // Equal rows give 0 even when q lies left of p, where atan2 would give pi.
    if (p.y == q.y) return 0.0f;
    if (p.x == q.x) return q.y > p.y ? 1.570796f : -1.570796f;
    return static_cast<float>(
        std::atan2(static_cast<double>(q.y) - p.y, static_cast<double>(q.x) - p.x));
}

double edgeSlope(Edge edge) {
    if (edge.from.y == edge.to.y) return 0;
    // A large finite slope stands for a vertical edge, so the angle formula needs no special case.
    if (edge.from.x == edge.to.x) return 1e7;
    return (static_cast<double>(edge.from.y) - edge.to.y) /
           (static_cast<double>(edge.to.x) - edge.from.x);
}

// Two parallel edges of opposite slopes are not perpendicular: only the clamps near zero
// stand between them and a division by zero.
double angleBetweenLines(Edge first, Edge second) {
    const double m1 = edgeSlope(first);
    const double m2 = edgeSlope(second);
    return std::atan(awayFromZero(m1 - m2) / awayFromZero(1 + m1 * m2));
}

int checkMarkerSpan(int a, int b) {
    const double da = a, db = b;
    // Sides of 300 and 300 pass this test with a diagonal of 424 but fail the last one, because
    // neither reaches 353.
    if (static_cast<int64_t>(std::sqrt(da * da + db * db)) < 353) return 1;
    if (std::min(a, b) < 26) return 2;
    if (std::max(a, b) < 353) return 3;
    return 0;
}

int validateMarkerQuad(MarkerSet* quad, int mode) {
    if (!quad) return 1;
    MarkerSet& q = *quad;
    const int topWidth = std::abs(q[1].x - q[0].x);
    const int bottomWidth = std::abs(q[2].x - q[3].x);
    const int rightHeight = std::abs(q[2].y - q[1].y);
    const int leftHeight = std::abs(q[3].y - q[0].y);
    const int meanWidth = (topWidth + bottomWidth) / 2;
    const int meanHeight = (rightHeight + leftHeight) / 2;
    if (meanWidth < 20 || meanHeight < 20) return 3;
    if (mode == 2) {
        if (checkMarkerSpan(rightHeight, topWidth) != 0 ||
            checkMarkerSpan(leftHeight, bottomWidth) != 0) {
            return 3;
        }
        if (std::abs(bottomWidth - topWidth) > 20 || std::abs(leftHeight - rightHeight) > 20) {
            return 3;
        }
    }
    // Smaller quadrilaterals get more tolerance: a shorter mean side of 400 allows about 0.028
    // radians, one of 20 about 0.52.
    double tolerance = std::atan(10.0 / std::min(meanWidth, meanHeight)) * 1.1111112f;
    if (mode == 2) tolerance /= 2;
    if (mode == 3) tolerance *= 2;

    const Edge corners[4][2] = {{{q[0], q[3]}, {q[0], q[1]}},
                                {{q[0], q[1]}, {q[1], q[2]}},
                                {{q[1], q[2]}, {q[2], q[3]}},
                                {{q[2], q[3]}, {q[3], q[0]}}};
    bool right[4];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const double angle = angleBetweenLines(corners[k][0], corners[k][1]);
        right[k] = std::fabs(kRightAngle - std::fabs(angle)) <= tolerance;
        n += right[k];
    }
    if (n == 0) return 2;
    if (n <= 2) {
        if (mode != 1) return 4;
        // The trusted corner and its two neighbours fix the parallelogram; the corner
        // diagonally opposite moves. Two diagonal corners leave nothing to complete.
        if ((right[0] && right[2]) || (right[1] && right[3])) return 0;
        if (right[0] && !right[1]) {  // corner 0 alone, or 0 and 3
            // With corners 0, 1 and 3 at (100, 100), (500, 100) and (100, 500), corner 2 becomes
            // (500, 500). The span check uses the two sides meeting at the trusted corner, which
            // the move leaves unchanged. The quad stays rewritten even if that check returns 3.
            q[2] = q[1] + q[3] - q[0];
            return spanResult(leftHeight, topWidth);
        }
        if (right[1] && !right[2]) {  // corner 1 alone, or 0 and 1
            q[3] = q[0] + q[2] - q[1];
            return spanResult(rightHeight, topWidth);
        }
        if (right[2] && !right[3]) {  // corner 2 alone, or 1 and 2
            q[0] = q[1] + q[3] - q[2];
            return spanResult(rightHeight, bottomWidth);
        }
        q[1] = q[0] + q[2] - q[3];  // corner 3 alone, or 2 and 3
        return spanResult(leftHeight, bottomWidth);
    }
    if (mode == 3) return n == 3 ? 3 : 0;
    return spanResult(meanHeight, meanWidth);
}

int isAxisAligned(const MarkerSet* quad) {
    if (!quad) return 1;
    const Edge horizontal{{0, 0}, {1, 0}};
    double a = std::fabs(angleBetweenLines({(*quad)[0], (*quad)[1]}, horizontal));
    if (a > 3.141592) {
        a -= 3.141592;
    } else if (a > kRightAngle) {
        a -= kRightAngle;
    }
    // 0.1 radians is about 5.7 degrees: a rise of 50 over 600 pixels passes, 70 does not.
    return a <= 0.1 ? 0 : 1;
}

}  // namespace vexel
