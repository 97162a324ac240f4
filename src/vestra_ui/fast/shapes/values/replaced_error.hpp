// pygame refuses a colour or a rect that could not be read with one error type of its own,
// whatever went wrong inside the reading (a `__len__` or `__index__` that raised, say). These
// readers do the same, but keep what went wrong as the new error's cause.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::values {

// With an exception pending: when it is an ordinary error (an Exception other than MemoryError
// and RecursionError, which must reach the caller as they are), replaces it with `type` and the
// formatted message, the original as its __cause__. Always false, for `return replace_error(..)`.
bool replace_error(PyObject* type, const char* format, ...);

}  // namespace vestra::shapes::values
