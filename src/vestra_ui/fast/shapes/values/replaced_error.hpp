// pygame refuses a colour or a rect that could not be read with one error type of its own,
// whatever went wrong inside the reading (a `__len__` or `__index__` that raised, say). These
// readers do the same, but keep what went wrong as the new error's cause.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::values {

// Made with an exception pending, which it takes, so that the new message can be made (type
// names looked up, which may run code) with none pending:
//     replaced_error error;
//     owned_ref holder;
//     return error.replace(PyExc_TypeError, "%s could not be read", type_name(value, holder));
// An ordinary error (an Exception other than MemoryError and RecursionError, which must reach
// the caller as they are) is replaced with `type` and the message, the original as its
// __cause__; any other is set again unchanged. Either way the error is pending afterwards.
class replaced_error {
public:
    replaced_error() noexcept;
    replaced_error(const replaced_error&) = delete;
    replaced_error& operator=(const replaced_error&) = delete;
    // Sets the original again if replace was never called.
    ~replaced_error();

    // Always false, for `return error.replace(...)`.
    bool replace(PyObject* type, const char* format, ...);

private:
    PyObject* original_;  // owned until handed on
};

}  // namespace vestra::shapes::values
