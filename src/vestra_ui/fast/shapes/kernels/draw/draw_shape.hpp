// The draw pipeline: a shape's pieces flattened to polygons, their exact area coverage as rows
// of runs, and those runs composited into the target's pixels.
#pragma once

#include <cstdint>

#include "box_polygon.hpp"
#include "pixel_target.hpp"
#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

// How the paint meets the pixels. `over`: source-over at the colour's alpha times the coverage,
// as blend_pixels.hpp states it. `copy`: every byte, alpha included, moves from the pixel's value
// to the colour's by the coverage, so a covered pixel becomes the colour exactly (a transparent
// colour clears it). `premultiplied`: pixels and colour are premultiplied, and each byte becomes
// S c + d (1 - A c): (S c8 + d (255 - k) + 127) div 255 with k = (A c8 + 127) div 255, at most 255.
enum class blend_mode { over, copy, premultiplied };

struct draw_result {
    changed_box changed;
    bool out_of_memory;  // nothing was written
};

// Paints `s` in the paint of `target` at opacity `alpha` (0..255, the colour's alpha), with the
// vector set the processor runs (or the test build's choice).
draw_result draw_shape(const shape& s, const pixel_target& target, std::uint8_t alpha,
                       blend_mode mode = blend_mode::over) noexcept;

}  // namespace vestra::kernels::draw

namespace vestra::kernels::draw {

// Paints closed polygons by the non-zero rule, a pixel's coverage its square's area inside them
// (clamped at full where they overlap one another or themselves). Polygon p is
// points[ends[p - 1] .. ends[p]) (from 0 for the first); all finite.
draw_result draw_polygons(const point* points, const std::size_t* ends, std::size_t count,
                          const pixel_target& target, std::uint8_t alpha,
                          blend_mode mode = blend_mode::over) noexcept;

}  // namespace vestra::kernels::draw
