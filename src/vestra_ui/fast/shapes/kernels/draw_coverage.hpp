// The paint alpha of runs of pixels whose coverage needs the full per-pixel arithmetic (corners,
// fractional edges), several pixels at a time with the operations and precisions of
// draw_pixel.hpp, so every byte equals box_coverage's.
#pragma once

#include <cstdint>

#include "draw_rect.hpp"

namespace vestra::kernels::draw::coverage {

// One box seen from one row: its edges across, the row's offset beyond its top and bottom, and
// the corner whose quarter-disc decides the run's pixels (the same for all of them), if any.
struct box_row {
    double left, right;
    double row_offset;  // edge_offset(py, top, bottom)
    bool corner;
    double corner_x, corner_dy2, corner_radius;  // centre x, (centre y - py)^2, radius
};

// out[i] = paint_alpha(alpha, c) for pixel x0 + i, 0 <= i < n, c the coverage of `outer`, or
// with `inner` not null the outline's coverage of outer less inner.
void paint_alpha_run(const box_row& outer, const box_row* inner, std::uint32_t alpha,
                     std::int32_t x0, std::int32_t n, std::uint8_t* out, path p) noexcept;

}  // namespace vestra::kernels::draw::coverage
