// Deep recursion through the modules' calls. An argument's conversion can run Python code that
// calls the function again (a `__index__`, `__int__` or `__float__`, a `.rect` property, a
// sequence's `__getitem__`), and the frames of the module and of the interpreter's slot calls in
// between are C frames that the interpreter's own count does not see. Every such path enters one
// level of that count (`Py_EnterRecursiveCall`), so the recursion ends in RecursionError as the
// same recursion through `int()` does, and also checks that this thread's stack has room left:
// since CPython 3.12 the count is a fixed number of C levels whatever `sys.setrecursionlimit`
// says, and before 3.12 it is that limit, so neither alone keeps a raised limit on a small stack
// from overflowing it.
//
//     if (!enter_recursive_call()) return nullptr;
//     PyObject* result = call(...);
//     leave_recursive_call();
//
// Written out in straight lines, not as a guard object: the only way out between the two is a
// return of `call`, or the unwind that ends the thread at exit (interpreter_lock.hpp), where the
// count of a thread that is going away needs no leave (and its thread state may not be touched).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace vestra::shapes {

// The stack left unused below a call that goes on: enough for one more level of the recursion
// (the interpreter's frames and the module's), and for the drawing kernels (about 27 KB) at the
// deepest level that draws. A quarter of the stack on threads too small for it (the interpreter
// allows 32 KiB), whose calls must still draw.
inline constexpr std::size_t stack_margin = 64 * 1024;

// The lowest address this thread's frames may reach before a recursive call is refused, found
// once per thread; null where the stack's extent cannot be had (no check then).
inline const char* recursion_stack_floor() noexcept {
    thread_local const char* floor = nullptr;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* lowest = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest != nullptr) {
                floor = static_cast<const char*>(lowest) + std::min(stack_margin, size / 4);
            }
            pthread_attr_destroy(&attributes);
        }
    }
    return floor;
}

// Interpreter lock held. One more level of the interpreter's recursion count, with room for it
// on the stack; false with RecursionError set (the interpreter's own message) when either has run
// out. Each true return is paired with one leave_recursive_call.
inline bool enter_recursive_call() {
    if (Py_EnterRecursiveCall("") != 0) return false;
    const char* floor = recursion_stack_floor();
    if (floor != nullptr && static_cast<const char*>(__builtin_frame_address(0)) < floor) {
        Py_LeaveRecursiveCall();
        PyErr_SetString(PyExc_RecursionError, "maximum recursion depth exceeded");
        return false;
    }
    return true;
}

inline void leave_recursive_call() { Py_LeaveRecursiveCall(); }

// A fast-call function with one level of the count entered around it: the draw and public
// functions, whose every argument is read inside the call.
template <PyObject* (*call)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* recursion_counted(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    if (!enter_recursive_call()) return nullptr;
    PyObject* const result = call(self, args, nargs, kwnames);
    leave_recursive_call();
    return result;
}

}  // namespace vestra::shapes
