// Polylines stroked `width` wide as convex pieces that meet edge to edge, so their coverage adds
// up with no pixel counted twice. Each segment's band, `width` wide and centred on it, is cut at
// each joint by the line through the joint along the bisector of the two normals: the two pieces
// then share that cut, from the inner corner (where the bands' inner edges cross) to the miter
// tip. Where the miter would reach beyond 4 widths from the joint (a turn sharper than about 29
// degrees), each piece ends square at the joint on the outer side and a triangle bevels the gap.
// The ends of an open polyline are square at its end points (no caps).
//
// A joint too sharp for its segments (a reversal, or an inner corner farther along a segment
// than half its length) is drawn as the squared bands and the bevel, which overlap on the inner
// side: the coverage clamps there, as where a polyline crosses itself.
#pragma once

#include <cstddef>
#include <vector>

#include "box_polygon.hpp"

namespace vestra::kernels::draw {

// Appends the pieces of the stroke of points[0 .. n) to `points`, each piece ending at a new
// entry of `ends` (the index one past its last point). Consecutive equal points count once; a
// polyline of fewer than two distinct points, or a width <= 0, adds nothing.
void stroke_polyline(const point* polyline, std::size_t n, bool closed, double width,
                     std::vector<point>& points, std::vector<std::size_t>& ends);

}  // namespace vestra::kernels::draw
