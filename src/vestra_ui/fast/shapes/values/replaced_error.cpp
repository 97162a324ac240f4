#include "replaced_error.hpp"

#include <cstdarg>

namespace vestra::shapes::values {

bool replace_error(PyObject* type, const char* format, ...) {
    PyObject* original = PyErr_GetRaisedException();
    if (original != nullptr && (!PyErr_GivenExceptionMatches(original, PyExc_Exception) ||
                                PyErr_GivenExceptionMatches(original, PyExc_MemoryError) ||
                                PyErr_GivenExceptionMatches(original, PyExc_RecursionError))) {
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
