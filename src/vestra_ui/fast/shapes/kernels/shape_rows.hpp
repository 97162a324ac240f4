// Row kernels of both shapes: the same bytes as the reference kernels, computing each distinct
// row once and each distinct pixel of it once, and writing whole rows.
#pragma once

#include <cstdint>

#include "shape_kernels.hpp"

namespace vestra::kernels::fast {

// Both return false, having written nothing, where they do not apply (the outline with a
// non-finite geometry, or no memory for the two scratch rows of w bytes each); the caller
// then runs the reference kernel. w and h must be at least 1.
bool draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept;

bool draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept;

}  // namespace vestra::kernels::fast
