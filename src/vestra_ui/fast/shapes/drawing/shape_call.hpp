// The end every draw function shares: once its arguments are read into a shape, the surface's
// format and pixels are reached, the shape is painted with the interpreter lock released, and
// the Rect of the changed pixels is returned.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <vector>

#include "call_arguments.hpp"
#include "kernels/draw/draw_shape.hpp"
#include "kernels/draw/shape_geometry.hpp"

namespace vestra::shapes::drawing {

// A shape a builder of kernels/draw/shape_geometry.hpp fills is left uncleared before it (over a
// kilobyte per call): a builder that returns true sets `count` and, of each piece up to it, the
// outer box and both flags, and the hole wherever `has_hole`, which is all that is read of it.
//
// Paints `shape` (null: nothing to draw) onto `surface` in `color` (a colour or a gradient), and
// with a `border` each piece's ring in it, in one pass (draw_painted_shape). Returns a new
// pygame.Rect of the changed pixels, or Rect(at_x, at_y, 0, 0) (truncated) when none changed;
// null with an exception set, in which case not one pixel has been written.
PyObject* paint_shape(PyObject* surface, const color_argument& color,
                      const kernels::draw::shape* shape, double at_x, double at_y,
                      kernels::draw::blend_mode mode, const color_argument* border = nullptr);

// The same for polygons, painted by the non-zero rule (see kernels/draw/draw_shape.hpp).
PyObject* paint_polygons(PyObject* surface, const color_argument& color,
                         const std::vector<kernels::draw::point>& points,
                         const std::vector<std::size_t>& ends, double at_x, double at_y,
                         kernels::draw::blend_mode mode);

// The same for any kernel: `draw(context, target, fill)` paints in `fill` (the colour or
// gradient of `color`), and `bounds` bounds what it paints.
using draw_function = kernels::draw::draw_result (*)(const void* context, const kernels::draw::pixel_target& target,
                                                     const kernels::draw::paint& fill) noexcept;
PyObject* paint_drawn(PyObject* surface, const color_argument& color, const kernels::draw::shape& bounds,
                      double at_x, double at_y, kernels::draw::blend_mode mode, draw_function draw,
                      const void* context);

}  // namespace vestra::shapes::drawing
