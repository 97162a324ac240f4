// A rounded box's boundary as a closed polygon, its curves flattened to chords that stay within
// `max_deviation` of them: the chords' inner points sit slightly outside the curve, so that the
// polygon strays to both sides by half as much as plain inscribed chords would. The polygon is
// convex and runs top left, top right, bottom right, bottom left (positive signed area in pixel
// coordinates, whose y axis points down).
//
// Curves are flattened finely only near the window of pixels that will be drawn: a piece of arc
// whose bounding box lies outside it becomes one chord, which changes no pixel inside (the region
// between chord and arc lies inside that bounding box), so a huge radius costs no more than the
// part of it that shows.
#pragma once

#include <vector>

#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

struct point {
    double x, y;
};

struct window {
    double x0, y0, x1, y1;
};

// A pixel's area then errs by at most about 1.4 max_deviation (0.36 of 255): its byte is within
// 1 of 255 times its exact area.
inline constexpr double max_deviation = 0.001;

// Appends the boundary of `box` to `out`.
void box_polygon(const rounded_box& box, const window& near, std::vector<point>& out);

// Appends the points of the elliptical arc (cx + rx cos t, cy + ry sin t) for t from t0 to t1
// (either way round), flattened as box corners are, the first and last exactly on the curve.
void elliptic_arc(double cx, double cy, double rx, double ry, double t0, double t1,
                  const window& near, std::vector<point>& out);

// Cuts `polygon` (convex, as box_polygon makes them) down to its part inside the convex
// `by`, in place.
void intersect_convex(std::vector<point>& polygon, const std::vector<point>& by);

}  // namespace vestra::kernels::draw
