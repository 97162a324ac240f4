// Ownership of Python references, stated once:
//  * `owned_ref` holds exactly one strong reference and drops it when it goes out of scope.
//    A function that returns a new reference returns an `owned_ref` (or hands its pointer
//    over with `release()` at the interpreter boundary).
//  * A plain `PyObject*` is always borrowed: nobody releases it.
//  * What is not a reference (the pixel views) gets a guard type of its own that releases it
//    on every path out of its scope.
//  * Dropping a reference can run Python code (a `__del__`), so the destructor, `reset` and
//    the move assignment are not `noexcept`, and the destructor leaves the reference alone
//    when the thread holds no interpreter lock (see interpreter_lock.hpp).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

#include "interpreter_lock.hpp"

namespace vestra::shapes {

class owned_ref {
public:
    owned_ref() noexcept = default;

    // Takes over a new reference (which may be null, as a failed call returns).
    static owned_ref steal(PyObject* object) noexcept { return owned_ref(object); }
    // Adds a reference to a borrowed object.
    static owned_ref borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return owned_ref(object);
    }

    owned_ref(const owned_ref&) = delete;
    owned_ref& operator=(const owned_ref&) = delete;
    owned_ref(owned_ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    owned_ref& operator=(owned_ref&& other) {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    // Without the lock this thread is being ended at exit: the reference is leaked.
    ~owned_ref() noexcept(false) {
        if (guard_may_release()) Py_XDECREF(object_);
    }

    PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Hands the reference to the caller; this object is empty afterwards.
    [[nodiscard]] PyObject* release() noexcept { return std::exchange(object_, nullptr); }
    // A new reference for the caller; this object keeps its own.
    [[nodiscard]] PyObject* new_reference() const noexcept {
        Py_XINCREF(object_);
        return object_;
    }
    void reset() { Py_CLEAR(object_); }

private:
    explicit owned_ref(PyObject* object) noexcept : object_(object) {}
    PyObject* object_ = nullptr;
};

}  // namespace vestra::shapes
