// The module's own function type: a vectorcall object that passes its arguments straight to a
// binding, and carries the attributes and code object of a Python function so that
// `inspect.signature`, pickling and method binding treat it like one.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes {

// The fast-call entry of a binding: arguments, positional count, keyword names (or null).
using binding_entry = PyObject* (*)(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// Makes the type ready; once per process. Returns -1 with an exception set on failure.
int ready_function_type();

// A new function object. `name` is used as both name and qualified name.
PyObject* new_shape_function(PyObject* name, PyObject* module_name, PyObject* globals,
                             PyObject* code, binding_entry entry);

// The code object of a function with the given parameters, first line and body location
// table length. Its bytecode returns the first parameter; the function objects never run it.
PyObject* new_function_code(PyObject* name, PyObject* file_name, PyObject* parameters,
                            int first_line, int last_body_line, int table_length);

}  // namespace vestra::shapes
