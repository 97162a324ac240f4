// Reading the arguments of the draw functions: binding by position and keyword, and the values
// every function shares. Everything is read before the surface's format, clip or pixels, so a
// conversion that runs Python code cannot change them under the call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "kernels/draw/draw_shape.hpp"
#include "surface_pixels.hpp"
#include "values/color_value.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

// A function's parameters in order; the first `required` must be given, and those after the
// first `positional` are keyword-only.
struct signature {
    const char* name;
    const char* const* parameters;
    Py_ssize_t count, required, positional;
};

// Binds fast-call arguments to the parameters, with the messages of PyArg_ParseTupleAndKeywords.
// values[i] is borrowed, null where left out. False with TypeError set.
bool bind(const signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** values);

// An optional number; `fallback` when the argument was left out.
bool read_number(PyObject* value, const char* name, double fallback, double* out);

// A pair of numbers: a sequence of two (a tuple, a list, a Vector2).
bool read_pair(PyObject* value, const char* name, double* x, double* y);

// `blend`: "over" (also where left out), "copy" or "premultiplied"; false with TypeError or
// ValueError naming it otherwise.
bool read_blend(PyObject* value, kernels::draw::blend_mode* out);

struct gradient_object;  // gradient_paint.hpp

// A colour as given: channels, or an int mapped in the surface's format, which only the format
// can read; or a gradient (borrowed from the call's arguments, immutable).
struct color_argument {
    values::rgba8 channels;
    bool mapped;
    std::uint32_t word;
    const gradient_object* gradient;
};

bool read_color(PyObject* color, color_argument* out);

values::rgba8 resolve_color(const color_argument& color, const pixel_format& format);

// `border_color`: left out or None, or a colour or gradient as `color` takes.
bool read_border_color(PyObject* value, color_argument* out);

// The border to paint: `border` where border_color was given and the width draws one (> 0),
// else null (the shape is filled, or outlined in `color` as before).
const color_argument* bordered(PyObject* border_color, double width, const color_argument& border);

// The first arguments of the functions that draw in a rect: the surface (checked), the colour,
// the rect and the width (`fallback` where left out).
bool read_surface_color_rect(PyObject* const* v, color_argument* color, values::rect_f* rect);
bool read_surface_color_rect_width(PyObject* const* v, double fallback, color_argument* color,
                                   values::rect_f* rect, double* width);

}  // namespace vestra::shapes::drawing
