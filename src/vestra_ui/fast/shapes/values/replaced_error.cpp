#include "replaced_error.hpp"

#include <cstdarg>
#include <utility>

#include "shell/python_compat.hpp"

namespace vestra::shapes::values {

namespace {

bool must_pass_unchanged(PyObject* error) {
    return !PyErr_GivenExceptionMatches(error, PyExc_Exception) ||
           PyErr_GivenExceptionMatches(error, PyExc_MemoryError) ||
           PyErr_GivenExceptionMatches(error, PyExc_RecursionError);
}

}  // namespace

replaced_error::replaced_error() noexcept : original_(PyErr_GetRaisedException()) {}

replaced_error::~replaced_error() {
    if (original_ != nullptr) PyErr_SetRaisedException(std::exchange(original_, nullptr));
}

bool replaced_error::replace(PyObject* type, const char* format, ...) {
    PyObject* original = std::exchange(original_, nullptr);
    if (original != nullptr && must_pass_unchanged(original)) {
        PyErr_SetRaisedException(original);
        return false;
    }
    std::va_list arguments;
    va_start(arguments, format);
    PyErr_FormatV(type, format, arguments);
    va_end(arguments);
    PyObject* replacement = PyErr_GetRaisedException();
    PyException_SetCause(replacement, original);  // takes over `original` (null: no cause)
    PyErr_SetRaisedException(replacement);
    return false;
}

}  // namespace vestra::shapes::values
