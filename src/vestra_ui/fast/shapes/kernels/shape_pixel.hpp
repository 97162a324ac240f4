// Per-call geometry and the exact per-pixel arithmetic of both shapes, shared by the scalar
// reference kernels and the fast row kernels so that there is one definition of every rounding.
//
// The bytes depend on where each intermediate is rounded: many pixels sit on exact ties of a
// single-precision rounding, so a step carried out in double where it should be single (or the
// reverse) moves bytes. Every cast below is deliberate; keep them when editing.
#pragma once

#include <cmath>
#include <cstdint>

#include "shape_kernels.hpp"

namespace vestra::kernels::pixel {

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

// How far coordinate i lies beyond a centred half-extent, in single and not clamped:
// |i - centre| - half_extent. Both shapes start from this per axis.
inline float axis_offset(std::int32_t i, float centre, float half_extent) noexcept {
    return std::fabs(static_cast<float>(i) - centre) - half_extent;
}

// --- filled ---------------------------------------------------------------------------------

// Per-call geometry of the filled shape: grid centre (cx, cy) and the half-extents (hx, hy)
// of the inner rectangle, whose distance less r gives the edge.
struct filled_geometry {
    float cx, cy, hx, hy;
    float r;
};

inline filled_geometry make_filled_geometry(std::int32_t w, std::int32_t h,
                                            std::int32_t r) noexcept {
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
    return std::fmax(static_cast<double>(axis_offset(i, centre, half_extent)), 0.0);
}

// The coverage from s = dx * dx + dy * dy.
inline float filled_coverage_of_square(double s, const filled_geometry& g) noexcept {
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

// Squares s past which the coverage is known without the root, for r below 2^23 (r +- 1/2
// exact in single): s >= (r + 1/2)^2 gives coverage 0, s <= (r - 1/2)^2 coverage 1. Every step
// is monotone and the bounds are exact at each: sqrt(s) >= r + 1/2 in double and then in single
// (both hold r + 1/2 exactly), so t = dist - r >= 1/2 and 0.5 - t <= 0, clamped (or already)
// +0; likewise dist <= r - 1/2 gives 0.5 - t >= 1, clamped (or already) 1.
struct filled_square_bounds {
    double clear, full;
};

inline filled_square_bounds filled_bounds(const filled_geometry& g) noexcept {
    const double r = static_cast<double>(g.r);
    return {(r + 0.5) * (r + 0.5), (r - 0.5) * (r - 0.5)};
}

inline float filled_coverage(double dx, double dy, const filled_geometry& g) noexcept {
    // Squares of widened singles are exact in double, so pow(d, 2.0) and d * d agree.
    return filled_coverage_of_square(dx * dx + dy * dy, g);
}

// --- outline --------------------------------------------------------------------------------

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

inline outline_geometry make_outline_geometry(std::int32_t w, std::int32_t h, std::int32_t r,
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
    return axis_offset(i, centre, half_extent);
}

// Signed distance of a pixel to the stroke's centre line, from its two axis offsets.
inline float outline_distance(float dx, float dy, const outline_geometry& g) noexcept {
    // fmax/fmin/fmaxf return the other operand for a NaN one; the NaN widths rely on that.
    const double ox = std::fmax(static_cast<double>(dx), 0.0);
    const double oy = std::fmax(static_cast<double>(dy), 0.0);
    const float outside = static_cast<float>(std::sqrt(ox * ox + oy * oy));
    const double inside = std::fmin(static_cast<double>(std::fmax(dx, dy)), 0.0);
    return static_cast<float>((inside + static_cast<double>(outside)) -
                              static_cast<double>(g.inner));
}

// Coverage of a pixel at signed distance d from the centre line.
inline float outline_band_coverage(float d, const outline_geometry& g) noexcept {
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

inline float outline_coverage(float dx, float dy, const outline_geometry& g) noexcept {
    return outline_band_coverage(outline_distance(dx, dy, g), g);
}

}  // namespace vestra::kernels::pixel
