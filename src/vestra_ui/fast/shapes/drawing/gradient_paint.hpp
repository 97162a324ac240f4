// `draw.LinearGradient` and `draw.RadialGradient`: paints accepted wherever a draw function takes
// a colour. Immutable once made (a call may read one while another thread draws with it), and
// resolved into kernel stops in the surface's format before the pixels are reached.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "call_arguments.hpp"
#include "kernels/draw/paint.hpp"

namespace vestra::shapes::drawing {

struct gradient_object;

// Interpreter lock held. Readies both types and adds them to `module`; false with an exception.
bool add_gradient_types(PyObject* module);

// The gradient `value` is, or null when it is none.
const gradient_object* as_gradient(PyObject* value);

// The kernel paint of a gradient, its stops read in `format` into `stops` (which the paint
// points into), premultiplied for straight pixels (each channel times the stop's alpha) unless
// `premultiplied_colours`, where a stop's channels are taken as premultiplied already.
kernels::draw::paint resolve_gradient(const gradient_object& gradient, const pixel_format& format,
                                      bool premultiplied_colours,
                                      std::vector<kernels::draw::gradient_stop>& stops);

}  // namespace vestra::shapes::drawing
