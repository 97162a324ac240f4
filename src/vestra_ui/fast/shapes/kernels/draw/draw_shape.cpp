#include "draw_shape.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "blend_sink.hpp"
#include "box_polygon.hpp"
#include "coverage_cells.hpp"

namespace vestra::kernels::draw {

namespace {

bool finite_box(const rounded_box& b) noexcept {
    bool ok = std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
              std::isfinite(b.bottom);
    for (int k = 0; k < 4; ++k) ok = ok && std::isfinite(b.rx[k]) && std::isfinite(b.ry[k]);
    return ok;
}

// v rounded down (or up) to a pixel edge, within [lo, hi].
std::int32_t edge_within(double v, bool up, std::int32_t lo, std::int32_t hi) noexcept {
    const double e = up ? std::ceil(v) : std::floor(v);
    return static_cast<std::int32_t>(std::clamp(e, static_cast<double>(lo), static_cast<double>(hi)));
}

changed_box paint(const shape& s, const pixel_target& t, std::uint8_t alpha) {
    const changed_box none{0, 0, 0, 0};
    if (alpha == 0 || s.count == 0) return none;
    for (int p = 0; p < s.count; ++p) {
        if (!finite_box(s.pieces[p].outer) || (s.pieces[p].has_hole && !finite_box(s.pieces[p].hole))) {
            return none;
        }
    }
    // The window: the clip rectangle within the pixels the pieces can touch.
    double left = s.pieces[0].outer.left, top = s.pieces[0].outer.top;
    double right = s.pieces[0].outer.right, bottom = s.pieces[0].outer.bottom;
    for (int p = 1; p < s.count; ++p) {
        const rounded_box& b = s.pieces[p].outer;
        left = std::min(left, b.left);
        top = std::min(top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
    const std::int32_t x0 = edge_within(left, false, t.clip_x0, t.clip_x1);
    const std::int32_t x1 = edge_within(right, true, t.clip_x0, t.clip_x1);
    const std::int32_t y0 = edge_within(top, false, t.clip_y0, t.clip_y1);
    const std::int32_t y1 = edge_within(bottom, true, t.clip_y0, t.clip_y1);
    if (x0 >= x1 || y0 >= y1) return none;

    const window near{x0 - 1.0, y0 - 1.0, x1 + 1.0, y1 + 1.0};
    coverage_cells cells(x0, y0, x1, y1);
    std::vector<point> outer, hole;
    for (int p = 0; p < s.count; ++p) {
        const shape_piece& piece = s.pieces[p];
        outer.clear();
        box_polygon(piece.outer, near, outer);
        cells.add_polygon(outer);
        if (!piece.has_hole) continue;
        hole.clear();
        box_polygon(piece.hole, near, hole);
        if (!piece.hole_inside) intersect_convex(hole, outer);
        // Run the other way round, the hole takes its area away.
        std::reverse(hole.begin(), hole.end());
        cells.add_polygon(hole);
    }
    blend_sink sink(t, alpha, paths::chosen(), x1 - x0);
    cells.emit(sink);
    return sink.changed();
}

}  // namespace

draw_result draw_shape(const shape& s, const pixel_target& target, std::uint8_t alpha) noexcept {
    try {
        return {paint(s, target, alpha), false};
    } catch (const std::bad_alloc&) {
        // Cells and polygons are made before the first pixel is written.
        return {{0, 0, 0, 0}, true};
    }
}

}  // namespace vestra::kernels::draw
