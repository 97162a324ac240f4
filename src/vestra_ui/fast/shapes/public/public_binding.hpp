// Binding of fast-call arguments to the public functions' parameters, as for a Python function
// `def name(size, radius, color)`: positional or keyword, no defaults.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::public_api {

inline constexpr Py_ssize_t most_parameters = 4;

struct signature {
    const char* name;                  // the function's name
    const char* const* parameters;     // its parameter names, in order
    Py_ssize_t count;
};

// Fills bound[0 .. count) with borrowed references. On a mismatch the arguments are handed to a
// Python function of the same signature, so that the TypeError is the interpreter's own, word for
// word (suggestions for misspelt keywords included); false with that error set.
bool bind(const signature& function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** bound);

}  // namespace vestra::shapes::public_api
