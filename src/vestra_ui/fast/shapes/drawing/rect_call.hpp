// `draw.rect`: the arguments of pygame.draw.rect read and checked, the surface's pixels
// reached, and the kernel run on them with the interpreter lock released.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::drawing {

// The module function (METH_FASTCALL | METH_KEYWORDS). Returns a new pygame.Rect, or null with
// an exception set; on any failure not one pixel has been written.
PyObject* draw_rect_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);

extern const char draw_rect_doc[];

}  // namespace vestra::shapes::drawing
