// Judging the four corner points found by the tag and marker searches, and completing a
// quadrilateral as a parallelogram where one or two of its corners look right-angled.
#pragma once

#include "marker_set.h"

namespace vexel {

struct Edge {
    Point from;
    Point to;
};

// The Euclidean distance rounded with roundHalfUp.
int pointDistance(int x1, int y1, int x2, int y2);

// Direction of the line from p to q in radians, positive when q lies lower on the screen.
float lineAngle(Point p, Point q);

// Slope of an edge with the y axis pointing up: 0 for a horizontal edge, 1e7 for a vertical one.
double edgeSlope(Edge edge);

// atan((m1 - m2) / (1 + m1 m2)) of the two edge slopes, with numerator and denominator kept
// at least 1e-7 away from zero; in (-pi/2, pi/2).
double angleBetweenLines(Edge first, Edge second);

// 0 when a rectangle of sides a and b is large enough for a marker area: 1 its diagonal is
// below 353, 2 a side below 26, 3 both sides below 353.
int checkMarkerSpan(int a, int b);

// Modes: 0 all four corners right-angled or three; 1 as 0, but one or two right-angled corners
// complete the parallelogram on a trusted corner (the quadrilateral is rewritten); 2 as 0 with
// half the angle tolerance and sides that must match; 3 twice the tolerance, four right angles
// accepted without a size check.
// 0 accepted, 1 quad null, 2 no right-angled corner, 3 size or shape out of range,
// 4 too few right-angled corners for the mode.
int validateMarkerQuad(MarkerSet* quad, int mode);

// 0 when the top edge P0->P1 lies along an image axis, 1 otherwise or for a null quad.
int isAxisAligned(const MarkerSet* quad);

}  // namespace vexel
