// `draw.line`, `draw.aaline`, `draw.lines`, `draw.aalines` and `draw.polygon`: pygame.draw's
// arguments, drawn as polygons of exact area coverage by the same pipeline as `draw.rect`.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::drawing {

// Module functions (METH_FASTCALL | METH_KEYWORDS): a new pygame.Rect, or null with an exception
// set, in which case not one pixel has been written.
PyObject* draw_line_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* draw_aaline_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* draw_lines_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* draw_aalines_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* draw_polygon_call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

extern const char draw_line_doc[];
extern const char draw_aaline_doc[];
extern const char draw_lines_doc[];
extern const char draw_aalines_doc[];
extern const char draw_polygon_doc[];

}  // namespace vestra::shapes::drawing
