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

// A corner radius: a number, or a pair (horizontal, vertical). *given is false where the
// argument is missing or a number below 0, which pygame reads as "take border_radius".
bool read_radius(PyObject* value, const char* name, bool* given, double* rx, double* ry);

// border_radius and the four corners' radii (v[0 .. 4], named names[0 .. 4]) as draw.rect reads
// them: a corner left out or below 0 takes border_radius. False with an exception set.
bool read_corner_radii(PyObject* const* v, const char* const* names, double rx[4], double ry[4]);

}  // namespace vestra::shapes::drawing
