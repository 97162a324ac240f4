// `draw.shadow`: a box shadow, the rounded rect of draw.rect grown by a spread and blurred by a
// Gaussian, its arguments read and checked and the kernel run on the surface's pixels.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::drawing {

// The module function (METH_FASTCALL | METH_KEYWORDS). Returns a new pygame.Rect, or null with
// an exception set; on any failure not one pixel has been written.
PyObject* draw_shadow_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

extern const char draw_shadow_doc[];

}  // namespace vestra::shapes::drawing
