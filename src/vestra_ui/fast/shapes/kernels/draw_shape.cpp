// From pygame.draw.rect's arguments to the boxes the kernels draw.
#include <algorithm>

#include "draw_rect.hpp"

namespace vestra::kernels::draw {

namespace {

// The one factor that makes every pair of radii along a side fit it, as CSS scales them.
double radius_scale(double w, double h, const double* r) noexcept {
    const double pairs[4][2] = {{w, r[top_left] + r[top_right]},
                                {w, r[bottom_left] + r[bottom_right]},
                                {h, r[top_left] + r[bottom_left]},
                                {h, r[top_right] + r[bottom_right]}};
    double f = 1.0;
    for (const auto& [side, sum] : pairs) {
        if (sum > side) f = std::min(f, side / sum);
    }
    return f;
}

}  // namespace

bool make_shape(double x, double y, double w, double h, double width, const double radii[4],
                rect_shape* out) noexcept {
    if (!(w > 0.0) || !(h > 0.0) || width < 0.0) return false;
    rounded_box& outer = out->outer;
    outer.left = x;
    outer.top = y;
    outer.right = x + w;
    outer.bottom = y + h;
    for (int k = 0; k < 4; ++k) outer.radius[k] = radii[k] > 0.0 ? radii[k] : 0.0;
    const double f = radius_scale(w, h, outer.radius);
    if (f < 1.0) {
        for (double& r : outer.radius) r *= f;
    }

    // A stroke reaching the middle leaves no hole.
    out->outline = width > 0.0 && width < std::min(w, h) * 0.5;
    if (out->outline) {
        rounded_box& inner = out->inner;
        inner.left = outer.left + width;
        inner.top = outer.top + width;
        inner.right = outer.right - width;
        inner.bottom = outer.bottom - width;
        for (int k = 0; k < 4; ++k) inner.radius[k] = std::max(outer.radius[k] - width, 0.0);
    } else {
        out->inner = outer;
    }
    return true;
}

}  // namespace vestra::kernels::draw
