// Premultiplied source-over of runs of pixels, exactly as blend_premultiplied_pixel states it.
// 32-bit pixels run four to a block in 16-bit lanes: S c and d (255 - k) are each below 2^16,
// their sum plus 127 is taken with unsigned saturation (a saturated sum is one whose quotient is
// 255 or more, which the pack clamps to 255 anyway) and its floor by 255 is a multiply-high, so
// each lane is the scalar integer; 24-bit pixels and the tails of runs take the scalar form.
#pragma once

#include <cstdint>

#include "base/kernel_paths.hpp"
#include "pixel_target.hpp"

namespace vestra::kernels::blend {

// Pixels x0 .. x0 + n - 1 of the row starting at `row`, pixel x0 + i at coverage coverage[i]
// (or all at `constant` where coverage is null), for a colour of alpha `alpha` whose bytes
// (t.colour) are premultiplied; a pixel at coverage 0 is not written.
void blend_premultiplied_run(const draw::pixel_target& t, std::uint8_t* row, std::int32_t x0, std::int32_t n,
                             const std::uint8_t* coverage, std::uint32_t constant, std::uint32_t alpha,
                             paths::vector_set set) noexcept;

}  // namespace vestra::kernels::blend
