// The few C API calls of CPython 3.11 to 3.13 that the `draw` module uses, for the older
// interpreters it is also built for (3.10 on). Each is written as the newer version documents
// it, so that the callers read the same on every version; on 3.13 this header adds nothing.
// Only `draw` and the units it links are built below 3.13 (fast_shapes and _public are tied to
// 3.13's internals), so only their calls are here.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>

#if PY_VERSION_HEX < 0x030D0000

// This thread's attached state, or null when it has none (the thread holds no interpreter lock).
inline PyThreadState* PyThreadState_GetUnchecked() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    return _PyThreadState_UncheckedGet();  // this thread's own, as 3.13's function is
#else
    // Before 3.12 the current state is one for the whole process: that of whichever thread holds
    // the lock. It is this thread's only when it is the state this thread registered. A thread
    // ended at exit finds another thread's state there, or none, or (once the interpreter is
    // gone) no registered state: null each time, as it must be. (A thread running a second state
    // of its own in the main interpreter reads null too: the safe answer for a guard, which then
    // leaks rather than release without the lock.)
    PyThreadState* const current = _PyThreadState_UncheckedGet();
    return current != nullptr && current == PyGILState_GetThisThreadState() ? current : nullptr;
#endif
}

// 1 when `text` equals the UTF-8 string `utf8`, else 0; never sets an exception (a string that
// has no UTF-8 form, a lone surrogate, equals no C string).
inline int PyUnicode_EqualToUTF8(PyObject* text, const char* utf8) {
    Py_ssize_t size = 0;
    const char* data = nullptr;
    if (PyUnicode_IS_ASCII(text)) {
        data = static_cast<const char*>(PyUnicode_DATA(text));
        size = PyUnicode_GET_LENGTH(text);
    } else {
        data = PyUnicode_AsUTF8AndSize(text, &size);
        if (data == nullptr) {
            PyErr_Clear();
            return 0;
        }
    }
    return std::strlen(utf8) == static_cast<size_t>(size) && std::memcmp(data, utf8, size) == 0;
}

// 1 with a strong reference in *result when `object` has the attribute; 0 with *result null
// when it has not (AttributeError is not raised); -1 with *result null on any other error.
inline int PyObject_GetOptionalAttrString(PyObject* object, const char* name, PyObject** result) {
    *result = PyObject_GetAttrString(object, name);
    if (*result != nullptr) return 1;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
}

#endif  // below 3.13

#if PY_VERSION_HEX < 0x030B0000

// The type's short name (its __name__), a new reference.
inline PyObject* PyType_GetName(PyTypeObject* type) {
    return PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
}

#endif  // below 3.11

#if PY_VERSION_HEX < 0x030C0000

// The exception being raised as one object (3.12), from the three parts that came before it.
inline PyObject* PyErr_GetRaisedException() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (type == nullptr) return nullptr;
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value;
}

// Raises `exception` (stealing it), or clears the error where it is null.
inline void PyErr_SetRaisedException(PyObject* exception) {
    if (exception == nullptr) {
        PyErr_Clear();
        return;
    }
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception));
    Py_INCREF(type);
    PyErr_Restore(type, exception, PyException_GetTraceback(exception));
}

// Before 3.12 a module cannot declare that it admits one interpreter only: its slot becomes an
// exec slot that refuses an import into any interpreter but the main one, in the words of 3.12
// (which refuses in the sub-interpreters that check their extensions, the default kind), so that
// a slot table reads the same on every version.
namespace vestra::shapes::compat {
inline int refuse_other_interpreters(PyObject* module) {
    if (PyInterpreterState_Get() == PyInterpreterState_Main()) return 0;
    PyErr_Format(PyExc_ImportError, "module %s does not support loading in subinterpreters",
                 PyModule_GetName(module));
    return -1;
}
}  // namespace vestra::shapes::compat
#define Py_mod_multiple_interpreters Py_mod_exec
#define Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED \
    reinterpret_cast<void*>(&::vestra::shapes::compat::refuse_other_interpreters)

#endif  // below 3.12
