// Binding of fast-call arguments (positional array plus keyword names) to a fixed list of
// positional-or-keyword parameters without defaults.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "owned_ref.hpp"

namespace vestra::shapes {

struct parameter_list {
    const char* function_name;  // plain name, for messages
    PyObject* const* names;     // interned parameter names, in order
    Py_ssize_t count;
};

// Fills values[0 .. count) with strong references. Returns -1 with TypeError set when the
// arguments do not fit; bound values are released by their owners on every path.
int bind_arguments(const parameter_list& parameters, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, owned_ref* values);

// The tuple-or-None check of an object argument; TypeError naming the parameter otherwise.
int check_tuple_or_none(PyObject* value, const char* parameter);

}  // namespace vestra::shapes
