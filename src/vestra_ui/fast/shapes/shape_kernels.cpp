// Scalar pixel kernels of the filled and the outlined rounded rectangle.
//
// The bytes depend on where each intermediate is rounded: many pixels sit on exact ties of a
// single-precision rounding, so a step carried out in double where it should be single (or the
// reverse) moves bytes. Every cast below is deliberate; keep them when editing.
#include "shape_kernels.hpp"

#include <cmath>

namespace vestra::kernels {

namespace {

// 32-bit integer arithmetic with two's-complement wrap-around, done in 64 bits so that no
// expression can overflow (C++20 defines the narrowing as modular).
constexpr std::int32_t wrap32(std::int64_t value) noexcept {
    return static_cast<std::int32_t>(value);
}

// An integer expression halved: widened to double, times 0.5 in double, rounded to single.
inline float half_of(std::int32_t value) noexcept {
    return static_cast<float>(static_cast<double>(value) * 0.5);
}

// The stored alpha byte: the single-precision product truncated toward zero to int32, of which
// the low 8 bits are kept. NaN and products outside the int32 range store 0. The upper bound is
// written as 2^31 because (float)INT32_MAX rounds up to exactly that value.
inline std::uint8_t alpha_byte(float product) noexcept {
    if (product >= -2147483648.0f && product < 2147483648.0f) {
        return static_cast<std::uint8_t>(static_cast<std::int32_t>(product));
    }
    return 0;
}

inline void store_pixel(std::uint8_t* rgb_pixel, std::ptrdiff_t stride_channel,
                        std::uint8_t* alpha_pixel, const paint& colour, std::uint8_t a) noexcept {
    rgb_pixel[0] = colour.red;
    rgb_pixel[stride_channel] = colour.green;
    rgb_pixel[2 * stride_channel] = colour.blue;
    *alpha_pixel = a;
}

}  // namespace

std::int32_t effective_radius(std::int32_t w, std::int32_t h, std::int32_t radius) noexcept {
    // 2 * radius in 64 bits: in 32 bits it would wrap for |radius| >= 2^30.
    if (2 * static_cast<std::int64_t>(radius) > w) {
        radius = w / 2;
    }
    if (2 * static_cast<std::int64_t>(radius) > h) {
        return h / 2;
    }
    return radius;
}

namespace {

// Per-call geometry of the filled shape: grid centre (cx, cy) and the half-extents (hx, hy)
// of the inner rectangle, whose distance less r gives the edge.
struct filled_geometry {
    float cx, cy, hx, hy;
    float r;
};

filled_geometry make_filled_geometry(std::int32_t w, std::int32_t h, std::int32_t r) noexcept {
    filled_geometry g{};
    g.cx = half_of(wrap32(std::int64_t{w} - 1));
    g.cy = half_of(wrap32(std::int64_t{h} - 1));
    g.hx = half_of(wrap32(std::int64_t{w} - 2 * std::int64_t{r} - 1));
    g.hy = half_of(wrap32(std::int64_t{h} - 2 * std::int64_t{r} - 1));
    g.r = static_cast<float>(r);
    return g;
}

// How far a coordinate lies beyond the inner rectangle, clamped at 0: the offset in single,
// the clamp in double.
inline double filled_offset(std::int32_t i, float centre, float half_extent) noexcept {
    const float f = std::fabs(static_cast<float>(i) - centre) - half_extent;
    return std::fmax(static_cast<double>(f), 0.0);
}

inline float filled_coverage(double dx, double dy, const filled_geometry& g) noexcept {
    // Squares of widened singles are exact in double, so pow(d, 2.0) and d * d agree.
    const double s = dx * dx + dy * dy;
    // The distance is rounded to single before r is taken off: rounding later moves bytes.
    const float dist = static_cast<float>(std::sqrt(s));
    const float t = dist - g.r;
    float coverage = static_cast<float>(0.5 - static_cast<double>(t));
    if (coverage < 0.0f) {
        coverage = 0.0f;
    } else if (static_cast<double>(coverage) > 1.0) {
        coverage = 1.0f;
    }
    return coverage;
}

// Per-call geometry of the outline: half the stroke, the corner radius of the stroke's centre
// line (inner), the grid centre, and the half-extents of the rectangle that the centre line
// rounds.
struct outline_geometry {
    float half, inner, cx, cy, hx, hy;
};

// ((n - width) - 2 * inner - 1) * 0.5: n - width in single, the rest in double.
inline float outline_half_extent(std::int32_t n, float width, float inner) noexcept {
    const float span = static_cast<float>(n) - width;
    const double e = (static_cast<double>(span) - 2.0 * static_cast<double>(inner)) - 1.0;
    return static_cast<float>(e * 0.5);
}

outline_geometry make_outline_geometry(std::int32_t w, std::int32_t h, std::int32_t r,
                                       float width) noexcept {
    outline_geometry g{};
    g.half = static_cast<float>(static_cast<double>(width) * 0.5);
    g.inner = static_cast<float>(r) - g.half;
    if (g.inner < 0.0f) {  // NaN stays NaN
        g.inner = 0.0f;
    }
    g.cx = half_of(wrap32(std::int64_t{w} - 1));
    g.cy = half_of(wrap32(std::int64_t{h} - 1));
    g.hx = outline_half_extent(w, width, g.inner);
    g.hy = outline_half_extent(h, width, g.inner);
    return g;
}

// Signed offset beyond the rectangle along one axis, in single (not clamped).
inline float outline_offset(std::int32_t i, float centre, float half_extent) noexcept {
    return std::fabs(static_cast<float>(i) - centre) - half_extent;
}

inline float outline_coverage(float dx, float dy, const outline_geometry& g) noexcept {
    // fmax/fmin/fmaxf return the other operand for a NaN one; the NaN widths rely on that.
    const double ox = std::fmax(static_cast<double>(dx), 0.0);
    const double oy = std::fmax(static_cast<double>(dy), 0.0);
    const float outside = static_cast<float>(std::sqrt(ox * ox + oy * oy));
    const double inside = std::fmin(static_cast<double>(std::fmax(dx, dy)), 0.0);
    const float d = static_cast<float>((inside + static_cast<double>(outside)) -
                                       static_cast<double>(g.inner));
    // |d| - half in single, with d already rounded to single: both roundings matter.
    const float band = std::fabs(d) - g.half;
    float cov = static_cast<float>(0.5 - static_cast<double>(band));
    // Two ordered comparisons, so a NaN coverage passes through (and stores 0).
    if (cov < 0.0f) {
        cov = 0.0f;
    } else if (cov > 1.0f) {
        cov = 1.0f;
    }
    return cov;
}

}  // namespace

namespace reference {

void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept {
    const filled_geometry g = make_filled_geometry(w, h, r);
    const float alpha_f = static_cast<float>(colour.alpha);
    for (std::int32_t y = 0; y < h; ++y) {
        const double dy = filled_offset(y, g.cy, g.hy);
        std::uint8_t* const rgb_row = rgb.data + y * rgb.stride_y;
        std::uint8_t* const alpha_row = alpha.data + y * alpha.stride_y;
        for (std::int32_t x = 0; x < w; ++x) {
            const double dx = filled_offset(x, g.cx, g.hx);
            const float coverage = filled_coverage(dx, dy, g);
            store_pixel(rgb_row + x * rgb.stride_x, rgb.stride_channel,
                        alpha_row + x * alpha.stride_x, colour, alpha_byte(alpha_f * coverage));
        }
    }
}

void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept {
    const outline_geometry g = make_outline_geometry(w, h, r, width);
    const float alpha_f = static_cast<float>(colour.alpha);
    for (std::int32_t y = 0; y < h; ++y) {
        const float dy = outline_offset(y, g.cy, g.hy);
        std::uint8_t* const rgb_row = rgb.data + y * rgb.stride_y;
        std::uint8_t* const alpha_row = alpha.data + y * alpha.stride_y;
        for (std::int32_t x = 0; x < w; ++x) {
            const float dx = outline_offset(x, g.cx, g.hx);
            const float cov = outline_coverage(dx, dy, g);
            store_pixel(rgb_row + x * rgb.stride_x, rgb.stride_channel,
                        alpha_row + x * alpha.stride_x, colour, alpha_byte(alpha_f * cov));
        }
    }
}

}  // namespace reference

void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept {
    reference::draw_filled_rounded_rect(rgb, alpha, w, h, r, colour);
}

void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept {
    reference::draw_outlined_rounded_rect(rgb, alpha, w, h, r, width, colour);
}

}  // namespace vestra::kernels
