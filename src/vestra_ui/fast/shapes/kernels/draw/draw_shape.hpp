// The draw pipeline: a shape's pieces flattened to polygons, their exact area coverage as rows
// of runs, and those runs composited into the target's pixels.
#pragma once

#include <cstdint>

#include "pixel_target.hpp"
#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

struct draw_result {
    changed_box changed;
    bool out_of_memory;  // nothing was written
};

// Paints `s` in the paint of `target` at opacity `alpha` (0..255), with the vector set the
// processor runs (or the test build's choice).
draw_result draw_shape(const shape& s, const pixel_target& target, std::uint8_t alpha) noexcept;

}  // namespace vestra::kernels::draw
