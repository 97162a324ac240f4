// The two drawing routines behind the module's functions. Each takes its arguments as the
// binding converted them, returns a new reference to the finished surface, or null with an
// exception set and its own traceback entry added.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes {

PyObject* draw_filled_rounded_rect(PyObject* size, std::int32_t radius, PyObject* color);

PyObject* draw_outlined_rounded_rect(PyObject* size, std::int32_t radius, float width,
                                     PyObject* color);

}  // namespace vestra::shapes
