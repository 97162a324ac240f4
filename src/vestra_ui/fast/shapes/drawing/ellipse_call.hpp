// `draw.ellipse`, `draw.circle` and `draw.arc`: pygame.draw's arguments for them,
// drawn by the same pipeline as `draw.rect`.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::drawing {

// Module functions (METH_FASTCALL | METH_KEYWORDS): a new pygame.Rect, or null with an exception
// set, in which case not one pixel has been written.
PyObject* draw_ellipse_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* draw_circle_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

PyObject* draw_arc_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

extern const char draw_ellipse_doc[];
extern const char draw_arc_doc[];
extern const char draw_circle_doc[];

}  // namespace vestra::shapes::drawing
