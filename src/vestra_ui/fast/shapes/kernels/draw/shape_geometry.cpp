// From the draw functions' arguments to the pieces the coverage source fills.
#include "shape_geometry.hpp"

#include <algorithm>

namespace vestra::kernels::draw {

namespace {

// The one factor that makes every pair of radii along a side fit it; 1 when all fit.
double radius_scale(const rounded_box& b) noexcept {
    const double w = b.right - b.left, h = b.bottom - b.top;
    const double pairs[4][2] = {{w, b.rx[top_left] + b.rx[top_right]},
                                {w, b.rx[bottom_left] + b.rx[bottom_right]},
                                {h, b.ry[top_left] + b.ry[bottom_left]},
                                {h, b.ry[top_right] + b.ry[bottom_right]}};
    double f = 1.0;
    for (const auto& [side, sum] : pairs) {
        if (sum > side) f = std::min(f, side / sum);
    }
    return f;
}

rounded_box box_of(double x, double y, double w, double h) noexcept {
    return {x, y, x + w, y + h, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}};
}

// Fits `box`'s radii as CSS fits them: a corner with a radius <= 0 on either axis is square, and
// all radii are scaled by one factor, the smallest of side / (sum of the two radii along it) over
// the four sides, when a side is too short for its two corners. True when they were scaled.
bool fit(rounded_box* box) noexcept {
    for (int k = 0; k < 4; ++k) {
        if (!(box->rx[k] > 0.0) || !(box->ry[k] > 0.0)) box->rx[k] = box->ry[k] = 0.0;
    }
    const double f = radius_scale(*box);
    if (!(f < 1.0)) return false;
    for (int k = 0; k < 4; ++k) {
        box->rx[k] *= f;
        box->ry[k] *= f;
        // A radius scaled below the smallest double is 0: the corner is square.
        if (box->rx[k] == 0.0 || box->ry[k] == 0.0) box->rx[k] = box->ry[k] = 0.0;
    }
    return true;
}

}  // namespace

bool make_rect_shape(double x, double y, double w, double h, double width, const double rx[4],
                     const double ry[4], shape* out) noexcept {
    if (!(w > 0.0) || !(h > 0.0) || width < 0.0) return false;
    shape_piece& piece = out->pieces[0];
    out->count = 1;
    piece.outer = box_of(x, y, w, h);
    for (int k = 0; k < 4; ++k) {
        piece.outer.rx[k] = rx[k];
        piece.outer.ry[k] = ry[k];
    }
    fit(&piece.outer);
    // A stroke that leaves no inset box leaves no hole.
    piece.has_hole = width > 0.0 && w - 2.0 * width > 0.0 && h - 2.0 * width > 0.0;
    piece.hole_inside = true;
    if (piece.has_hole) {
        rounded_box& hole = piece.hole;
        hole = box_of(x + width, y + width, w - 2.0 * width, h - 2.0 * width);
        for (int k = 0; k < 4; ++k) {
            hole.rx[k] = std::max(piece.outer.rx[k] - width, 0.0);
            hole.ry[k] = std::max(piece.outer.ry[k] - width, 0.0);
        }
        // Inset radii around the outer corners' own centres lie inside the outer shape; radii
        // scaled down to fit move those centres outward, and the hole may then cross the edge.
        piece.hole_inside = !fit(&hole);
    }
    return true;
}

bool make_ellipse_shape(double x, double y, double w, double h, double width, shape* out) noexcept {
    const double half_w = w * 0.5, half_h = h * 0.5;
    const double rx[4] = {half_w, half_w, half_w, half_w};
    const double ry[4] = {half_h, half_h, half_h, half_h};
    if (!make_rect_shape(x, y, w, h, width, rx, ry, out)) return false;
    // The inset radii are the inset box's halves: the inscribed ellipse, about the same centre.
    out->pieces[0].hole_inside = true;
    return true;
}

bool make_circle_shape(double cx, double cy, double radius, double width, unsigned quadrants,
                       shape* out) noexcept {
    if (!(radius > 0.0) || width < 0.0) return false;
    const double inner = width > 0.0 ? radius - width : 0.0;
    if ((quadrants & 15u) == 0) {
        const double r[4] = {radius, radius, radius, radius};
        // The hole of a ring is the disc of the inner radius, not a box inset by rounding.
        if (!make_rect_shape(cx - radius, cy - radius, 2.0 * radius, 2.0 * radius, 0.0, r, r, out)) {
            return false;
        }
        shape_piece& piece = out->pieces[0];
        piece.has_hole = inner > 0.0;
        if (piece.has_hole) {
            piece.hole = box_of(cx - inner, cy - inner, 2.0 * inner, 2.0 * inner);
            for (int k = 0; k < 4; ++k) piece.hole.rx[k] = piece.hole.ry[k] = inner;
            fit(&piece.hole);
        }
        piece.hole_inside = true;
        return true;
    }
    // Each quarter is the box between the centre and its arc, rounded at its outer corner.
    struct quarter {
        unsigned bit;
        int rounded;
        double sx, sy;  // the direction from the centre into the quarter
    };
    static constexpr quarter quarters[4] = {{1u, top_right, 1.0, -1.0},
                                            {2u, top_left, -1.0, -1.0},
                                            {4u, bottom_left, -1.0, 1.0},
                                            {8u, bottom_right, 1.0, 1.0}};
    auto quarter_box = [&](const quarter& q, double r) {
        rounded_box b = box_of(q.sx > 0 ? cx : cx - r, q.sy > 0 ? cy : cy - r, r, r);
        b.rx[q.rounded] = b.ry[q.rounded] = r;
        fit(&b);
        return b;
    };
    out->count = 0;
    for (const quarter& q : quarters) {
        if ((quadrants & q.bit) == 0) continue;
        shape_piece& piece = out->pieces[out->count++];
        piece.outer = quarter_box(q, radius);
        piece.has_hole = inner > 0.0;
        if (piece.has_hole) piece.hole = quarter_box(q, inner);
        piece.hole_inside = true;
    }
    return true;
}

}  // namespace vestra::kernels::draw
