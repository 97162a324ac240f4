// Alpha bytes of a run of pixels of one row, computed several pixels at a time with the same
// operations and precisions as the scalar per-pixel functions of shape_pixel.hpp, so every
// byte equals the one they give.
#pragma once

#include <cstdint>

#include "shape_pixel.hpp"

namespace vestra::kernels::spans {

// out[x - x0] = alpha_byte(alpha_f * filled_coverage(dx(x), dy, g)) for x0 <= x < x1, where
// dy is the row's clamped offset fmax(fy, 0) in double.
void filled(const pixel::filled_geometry& g, double dy, float alpha_f, std::int32_t x0,
            std::int32_t x1, std::uint8_t* out) noexcept;

// out[x - x0] = alpha_byte(alpha_f * outline_coverage(fx(x), fy, g)) for x0 <= x < x1.
// Only for finite geometry and a finite fy (the row kernels' condition): the vector maximum
// differs from fmaxf when its second operand is NaN.
void outline(const pixel::outline_geometry& g, float fy, float alpha_f, std::int32_t x0,
             std::int32_t x1, std::uint8_t* out) noexcept;

}  // namespace vestra::kernels::spans
