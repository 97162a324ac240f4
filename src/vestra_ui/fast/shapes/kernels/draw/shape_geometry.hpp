// The shapes of the draw functions in pixel coordinates, as the coverage source takes them: boxes
// with elliptical corners, an optional hole each. Pixel (i, j) covers [i, i+1] x [j, j+1], and
// its coverage is the area of that square inside the shape.
#pragma once

#include <cstdint>

namespace vestra::kernels::draw {

enum corner : int { top_left = 0, top_right = 1, bottom_left = 2, bottom_right = 3 };

// A box whose corners are quarter-ellipses with radii (rx[k], ry[k]); a corner with either
// radius 0 is square. The make_*_shape functions fit the radii to their sides, as CSS fits them,
// and the shape is then the intersection of the box and each corner's quarter-ellipse in that
// corner's zone (the rect of its radii in its corner), convex whether zones overlap or not.
struct rounded_box {
    double left, top, right, bottom;
    double rx[4], ry[4];  // indexed by `corner`
};

// One convex piece of a shape, less its hole when it has one. A hole is a piece of its own
// shape; `hole_inside` says that it lies inside `outer`, which the builder knows from how it
// made it (else the coverage source intersects the two).
struct shape_piece {
    rounded_box outer;
    rounded_box hole;
    bool has_hole;
    bool hole_inside;
};

// A shape: up to four pieces whose areas add up (a circle's quadrants).
struct shape {
    shape_piece pieces[4];
    int count;
};


// pygame.draw.rect's shape: the rect (x, y, w, h), the outline width (0 fills) and the four
// corners' radii on each axis after the default has been applied. An outline is the box less the
// box inset by `width` on every side, each inset radius max(r - width, 0) per axis, fitted
// again; a width that leaves no inset box fills. False when nothing is drawn: w or h <= 0, or a
// width below 0. All inputs finite.
bool make_rect_shape(double x, double y, double w, double h, double width, const double rx[4],
                     const double ry[4], shape* out) noexcept;

// pygame.draw.ellipse's shape: the ellipse inscribed in the rect, an outline of `width` the
// ellipse less the inscribed one of the inset rect. The same conditions as a rect.
bool make_ellipse_shape(double x, double y, double w, double h, double width, shape* out) noexcept;

// pygame.draw.circle's shape: the disc of `radius` around (cx, cy) (its square
// [cx - r, cx + r] x [cy - r, cy + r]), a ring when 0 < width < radius. `quadrants` selects
// quarters by bit (1 top right, 2 top left, 4 bottom left, 8 bottom right); 0 draws them all.
// False when nothing is drawn: radius <= 0 or width < 0.
bool make_circle_shape(double cx, double cy, double radius, double width, unsigned quadrants,
                       shape* out) noexcept;

}  // namespace vestra::kernels::draw
