// Ownership of Python references, stated once:
//  * `owned_ref` holds exactly one strong reference and drops it when it goes out of scope.
//    A function that returns a new reference returns an `owned_ref` (or hands its pointer
//    over with `release()` at the interpreter boundary).
//  * A plain `PyObject*` is always borrowed: nobody releases it.
//  * `scope_exit` runs a cleanup on every path out of a scope, for what is not a reference
//    (views, the interpreter lock).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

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
    owned_ref& operator=(owned_ref&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    ~owned_ref() { Py_XDECREF(object_); }

    PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Hands the reference to the caller; this object is empty afterwards.
    [[nodiscard]] PyObject* release() noexcept { return std::exchange(object_, nullptr); }
    // A new reference for the caller; this object keeps its own.
    [[nodiscard]] PyObject* new_reference() const noexcept {
        Py_XINCREF(object_);
        return object_;
    }
    void reset() noexcept { Py_CLEAR(object_); }

private:
    explicit owned_ref(PyObject* object) noexcept : object_(object) {}
    PyObject* object_ = nullptr;
};

template <typename Cleanup>
class scope_exit {
public:
    explicit scope_exit(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;
    ~scope_exit() { cleanup_(); }

private:
    Cleanup cleanup_;
};

}  // namespace vestra::shapes
