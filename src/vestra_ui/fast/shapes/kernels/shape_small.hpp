// Small shapes in the usual 32-bit pixel layout, in one straight pass: the distinct bytes of one
// quadrant computed once into a buffer on the stack, completed into whole rows of bytes there,
// and every row of the surface stored from its row of bytes in blocks of words. No row planning,
// no chunks, no library calls: at these sizes those cost more than the stores themselves.
#pragma once

#include <cstdint>

#include "pixel_rows.hpp"
#include "shape_pixel.hpp"

namespace vestra::kernels::small {

// Whether a w x h shape of corner radius r takes this path (the caller checks the word layout):
// rows of at least one block of words, a quadrant's rows of bytes that fit the stack buffer, and
// corners small enough that computing every pixel of one beats walking its ramps.
bool fits(std::int32_t w, std::int32_t h, std::int32_t r) noexcept;

void draw_filled(const pixel::filled_geometry& g, float alpha_f, const rows::word_rows& out,
                 std::int32_t w, std::int32_t h) noexcept;

// Finite geometry only (the spans' condition).
void draw_outline(const pixel::outline_geometry& g, float alpha_f, const rows::word_rows& out,
                  std::int32_t w, std::int32_t h) noexcept;

}  // namespace vestra::kernels::small
