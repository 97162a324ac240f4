// The draw pipeline: a shape's pieces flattened to polygons, their exact area coverage as rows
// of runs, and those runs composited into the target's pixels.
#pragma once

#include <cstdint>

#include "box_polygon.hpp"
#include "paint.hpp"
#include "pixel_target.hpp"
#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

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

namespace vestra::kernels::draw {

// `s` painted in `fill` (a solid paint's bytes and alpha stand for the target's colour), and,
// with a `border`, each piece's ring (the piece less its hole) in the border and its hole in the
// fill, every pixel blended once with both (composite_pixel in paint.hpp); a piece without a
// hole is all border.
draw_result draw_painted_shape(const shape& s, const pixel_target& target, const paint& fill,
                               const paint* border, blend_mode mode) noexcept;

// Polygons as draw_polygons paints them, in `fill`.
draw_result draw_painted_polygons(const point* points, const std::size_t* ends, std::size_t count,
                                  const pixel_target& target, const paint& fill, blend_mode mode) noexcept;

}  // namespace vestra::kernels::draw
