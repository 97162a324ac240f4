// rounded_rect and rounded_rect_outline: the forms pygame code passes, read and checked here,
// then handed to the native drawing functions as exact tuples and machine numbers.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::public_api {

PyObject* rounded_rect(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* rounded_rect_outline(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);

}  // namespace vestra::shapes::public_api
