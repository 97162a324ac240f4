// Conversions of call arguments and tuple items to machine numbers. Each reports failure
// through a sentinel value together with a pending exception, as the interpreter's own
// number conversions do.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes {

// Object to 32-bit signed integer through int or `__int__` (never `__index__`); -1 on failure.
std::int32_t to_int32(PyObject* object);

// Object to 8-bit unsigned channel value; 255 on failure.
std::uint8_t to_uint8(PyObject* object);

// Object to double (`__float__`, then `__index__`), rounded to the nearest single-precision
// value; -1.0f on failure.
float to_float(PyObject* object);

}  // namespace vestra::shapes
