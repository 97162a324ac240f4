// The exact per-pixel arithmetic of the drawn rect, shared by the reference kernel and the
// row planner so that there is one definition of every rounding. The maximum and the clamp are
// written as the vector instructions compute them (a > b ? a : b), NaN and signed zeros alike.
#pragma once

#include <cmath>
#include <cstdint>

#include "blend_div255.hpp"
#include "draw_rect.hpp"

namespace vestra::kernels::draw::pixel {

inline double vmax(double a, double b) noexcept { return a > b ? a : b; }

// clamp(c, 0, 1) as maxps(c, 0) then minps(., 1): a NaN coverage becomes 0.
inline float clamp01(float c) noexcept {
    c = c > 0.0f ? c : 0.0f;
    return c < 1.0f ? c : 1.0f;
}

// The coverage of a pixel whose signed distance is d (double, rounded here once to single).
inline float coverage_of(double d) noexcept { return clamp01(0.5f - static_cast<float>(d)); }

// c8 = floor(c * 255 + 0.5) in single; c in [0, 1], so the truncation is the floor.
inline std::uint32_t coverage_byte(float c) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(c * 255.0f + 0.5f));
}

// The blended alpha of a pixel: (alpha * c8 + 127) div 255.
inline std::uint32_t paint_alpha(std::uint32_t alpha, float c) noexcept {
    return blend::div255_round(alpha * coverage_byte(c));
}

// The corner whose quarter-disc decides a pixel's distance, chosen as the row planner does: the
// row picks the left corner (top before bottom) and the right one, then the column picks between
// them (left first). -1: none, the box's edges alone decide.
inline int corner_at(const rounded_box& b, double px, double py) noexcept {
    const double* r = b.radius;
    const int left = py < b.top + r[top_left] ? top_left
                     : py > b.bottom - r[bottom_left] ? bottom_left
                                                      : -1;
    const int right = py < b.top + r[top_right] ? top_right
                      : py > b.bottom - r[bottom_right] ? bottom_right
                                                        : -1;
    if (left >= 0 && px < b.left + r[left]) return left;
    if (right >= 0 && px > b.right - r[right]) return right;
    return -1;
}

// Centre of a corner's quarter-disc, one axis at a time.
inline double corner_x(const rounded_box& b, int k) noexcept {
    return (k == top_left || k == bottom_left) ? b.left + b.radius[k] : b.right - b.radius[k];
}
inline double corner_y(const rounded_box& b, int k) noexcept {
    return (k == top_left || k == top_right) ? b.top + b.radius[k] : b.bottom - b.radius[k];
}

// Distance beyond the box's edges on one axis: max(low - p, p - high).
inline double edge_offset(double p, double low, double high) noexcept {
    return vmax(low - p, p - high);
}

// The coverage of pixel (i, j) by box b.
inline float box_coverage(const rounded_box& b, std::int32_t i, std::int32_t j) noexcept {
    const double px = static_cast<double>(i) + 0.5;
    const double py = static_cast<double>(j) + 0.5;
    double d = vmax(edge_offset(px, b.left, b.right), edge_offset(py, b.top, b.bottom));
    const int k = corner_at(b, px, py);
    if (k >= 0) {
        const double dx = corner_x(b, k) - px;
        const double dy = corner_y(b, k) - py;
        d = vmax(d, std::sqrt(dx * dx + dy * dy) - b.radius[k]);
    }
    return coverage_of(d);
}

// An outline's coverage: outer less inner, clamped at 0 (maxps again).
inline float outline_coverage(float outer, float inner) noexcept {
    const float c = outer - inner;
    return c > 0.0f ? c : 0.0f;
}

}  // namespace vestra::kernels::draw::pixel
