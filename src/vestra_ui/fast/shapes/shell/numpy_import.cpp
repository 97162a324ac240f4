/*
 * Loads NumPy's C API and compares the runtime sizes of Python and NumPy type objects with the
 * sizes expected at build time. A type that is too small fails with ValueError, while one that has
 * grown is either accepted or reported as a warning, depending on its table entry.
 */
#include "numpy_import.hpp"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Names the API pointer table and must come before the NumPy header, which reads it. Source files
// that share the table have to use the same symbol.
#define PY_ARRAY_UNIQUE_SYMBOL vestra_shapes_ARRAY_API
#include <numpy/arrayobject.h>

#include <iterator>

#include "owned_ref.hpp"

namespace vestra::shapes {

int import_numpy_c_api() {
    if (_import_array() >= 0) return 0;
    PyErr_SetString(PyExc_ImportError,
                    "numpy.core.multiarray failed to import (auto-generated because you didn't "
                    "call 'numpy.import_array()' after cimporting numpy; use "
                    "'<void>numpy._import_array' to disable if you are certain you don't need "
                    "it).");
    return -1;
}

namespace {

// Says what to do when the runtime type is larger than expected; a smaller one is an error in both
// cases.
enum class when_larger { accept, warn };

struct expected_type {
    const char* attribute;
    Py_ssize_t size;  // object structure size on a 64-bit build, as the headers declare it
    when_larger larger;
};

// Returns 0 when the type is acceptable, also after a warning that was merely shown, and -1 with
// an exception set otherwise.
int check_type(PyObject* module, const char* module_name, const expected_type& expected) {
    owned_ref object = owned_ref::steal(PyObject_GetAttrString(module, expected.attribute));
    if (!object) return -1;
    if (!PyType_Check(object.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", module_name,
                     expected.attribute);
        return -1;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(object.get());
    const Py_ssize_t basic = type->tp_basicsize;
    Py_ssize_t item = type->tp_itemsize;
    // Item sizes from 1 to 7 count as 8, allowing for alignment padding in the structure: basic
    // size 24 with items of 4 counts as 32.
    if (item != 0 && item < 8) item = 8;
    if (basic + item < expected.size) {
        PyErr_Format(PyExc_ValueError,
                     "%.200s.%.200s size changed, may indicate binary incompatibility. "
                     "Expected %zd from C header, got %zd from PyObject",
                     module_name, expected.attribute, expected.size, basic + item);
        return -1;
    }
    // Growth is judged by the basic size alone, so items cannot trigger the warning. With 16
    // expected, a basic size of 24 warns for `generic`; `ndarray` may exceed its 96 silently.
    if (expected.larger == when_larger::warn && basic > expected.size) {
        char text[200];
        PyOS_snprintf(text, sizeof text,
                      "%s.%s size changed, may indicate binary incompatibility. "
                      "Expected %zd from C header, got %zd from PyObject",
                      module_name, expected.attribute, expected.size, basic);
        // Negative when warning filters turn the warning into an exception, which then fails the
        // check.
        if (PyErr_WarnEx(PyExc_RuntimeWarning, text, 0) < 0) return -1;
    }
    return 0;
}

// Checks the half-open range [first, last) and stops at the first failure. The module reference is
// held until all its types are done.
int check_module_types(const char* module_name, const expected_type* first,
                       const expected_type* last) {
    owned_ref module = owned_ref::steal(PyImport_ImportModule(module_name));
    if (!module) return -1;
    for (const expected_type* t = first; t != last; ++t) {
        if (check_type(module.get(), module_name, *t) < 0) return -1;
    }
    return 0;
}

}  // namespace

int check_imported_type_sizes() {
    static const expected_type builtin_types[] = {{"type", 928, when_larger::warn}};
    static const expected_type numpy_types[] = {
        {"dtype", 32, when_larger::accept},
        {"flatiter", 2632, when_larger::accept},
        {"broadcast", 560, when_larger::accept},
        {"ndarray", 96, when_larger::accept},
        {"generic", 16, when_larger::warn},
        {"number", 16, when_larger::warn},
        {"integer", 16, when_larger::warn},
        {"signedinteger", 16, when_larger::warn},
        {"unsignedinteger", 16, when_larger::warn},
        {"inexact", 16, when_larger::warn},
        {"floating", 16, when_larger::warn},
        {"complexfloating", 16, when_larger::warn},
        {"flexible", 16, when_larger::warn},
        {"character", 16, when_larger::warn},
        {"ufunc", 232, when_larger::accept},
    };
    // The built-in type goes first, so a mismatch there is reported before NumPy is looked at.
    if (check_module_types("builtins", std::begin(builtin_types), std::end(builtin_types)) < 0)
        return -1;
    return check_module_types("numpy", std::begin(numpy_types), std::end(numpy_types));
}

}  // namespace vestra::shapes
