// Typed views over the pixel arrays that pygame hands out. A view is a plain record (data
// pointer, shape, byte strides) that a pixel loop can use with the interpreter lock released;
// the buffer and the array it came from stay alive in a `buffer_holder` until the view is
// released.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes {

struct buffer_holder;  // reference-counted owner of one Py_buffer; defined in pixel_view.cpp

inline constexpr int max_view_axes = 3;

// Axis access flags: direct (1, no suboffsets in use) plus strided (16, any stride).
inline constexpr int axis_direct_strided = 17;

struct pixel_view {
    // nullptr: absent (never filled, failed or released); none_marker(): the object was None.
    buffer_holder* holder = nullptr;
    std::uint8_t* data = nullptr;
    Py_ssize_t shape[max_view_axes] = {};
    Py_ssize_t strides[max_view_axes] = {};
    Py_ssize_t suboffsets[max_view_axes] = {};

    bool failed() const noexcept { return holder == nullptr; }
    bool is_none() const noexcept;
};

// The holder value of a none view.
buffer_holder* none_marker() noexcept;

// Interpreter lock held. Returns a held view, the none view (object is None, no exception),
// or a failed view with a Python exception set. Adds no traceback entry.
pixel_view acquire_view(PyObject* object, int ndim, const int* axis_flags);
pixel_view acquire_rgb_view(PyObject* object);    // 3 axes: [x, y, channel]
pixel_view acquire_alpha_view(PyObject* object);  // 2 axes: [x, y]

// Interpreter lock held. Gives up the view's claim on its holder; safe on any view state and
// idempotent. `line` appears only in the fatal message of a broken acquisition count.
void release_view(pixel_view& view, int line);

}  // namespace vestra::shapes
