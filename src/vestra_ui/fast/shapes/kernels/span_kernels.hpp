// Alpha bytes of runs of pixels, computed several pixels at a time with the same operations and
// precisions as the scalar per-pixel functions of shape_pixel.hpp, so every byte equals the one
// they give.
//
// A call computes one run of n pixels in each of several rows. The rows' vector blocks do not
// depend on each other, so a call over many short rows keeps the processor's pipelines full
// where one call per row would wait out each row's chain of square roots and conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shape_pixel.hpp"

namespace vestra::kernels::spans {

// A run of a row: pixels x0, x0 + 1, ... of the row whose axis offset is fy.
struct row_run {
    float fy;
    std::int32_t x0;
};

// out[k * stride + i] = alpha_byte(alpha_f * filled_coverage(dx(x), fmax(fy, 0), g)) for
// x = runs[k].x0 + i, 0 <= i < n, 0 <= k < count (dy clamped in double, as the pixel does).
void filled(const pixel::filled_geometry& g, float alpha_f, const row_run* runs,
            std::int32_t count, std::int32_t n, std::uint8_t* out, std::ptrdiff_t stride) noexcept;

// out[i] = alpha_byte(alpha_f * filled_coverage_of_square(squares[i], g)) for 0 <= i < n: any
// pixels, given by their dx * dx + dy * dy. `squares` holds a whole number of blocks of 8 (the
// lanes past n are read, not stored).
void filled_squares(const pixel::filled_geometry& g, float alpha_f, const double* squares,
                    std::int32_t n, std::uint8_t* out) noexcept;

// out[k * stride + i] = alpha_byte(alpha_f * outline_coverage(fx(x), fy, g)), likewise.
// Only for finite geometry and finite offsets (the row kernels' condition): the vector maximum
// differs from fmaxf when its second operand is NaN.
void outline(const pixel::outline_geometry& g, float alpha_f, const row_run* runs,
             std::int32_t count, std::int32_t n, std::uint8_t* out, std::ptrdiff_t stride) noexcept;

}  // namespace vestra::kernels::spans
