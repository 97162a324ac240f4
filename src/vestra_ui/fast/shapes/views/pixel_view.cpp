#include "pixel_view.hpp"

#include "buffer_format.hpp"
#include "shell/interpreter_lock.hpp"
#include "shell/owned_ref.hpp"

#include <atomic>
#include <cstdio>
#include <new>
#include <utility>

namespace vestra::shapes {

// Owns one requested buffer and the object it was requested from. Native, not a Python
// object, so it never shows in the module namespace. `references` is touched only with the
// interpreter lock held; `acquisitions` (live views using the holder) only by atomic
// read-modify-write, as the views themselves may be copied around freely.
struct buffer_holder {
    owned_ref object;
    Py_buffer buffer{};
    bool buffer_filled = false;
    Py_ssize_t references = 1;
    std::atomic<std::int32_t> acquisitions{0};
};

namespace {

constexpr int axis_direct = 1;
constinit buffer_holder none_holder{};

void destroy(buffer_holder* holder) {
    // The exporter's release procedure must run with no exception pending, and an error path
    // that releases views must keep its exception.
    PyObject* pending = PyErr_GetRaisedException();
    if (holder->buffer_filled) PyBuffer_Release(&holder->buffer);
    PyErr_SetRaisedException(pending);
    holder->object.reset();
    delete holder;
}

void drop_reference(buffer_holder* holder) {
    if (--holder->references == 0) destroy(holder);
}

// The creation reference of a holder while a conversion is still checking its buffer.
class holder_ref {
public:
    explicit holder_ref(buffer_holder* holder) noexcept : holder_(holder) {}
    holder_ref(const holder_ref&) = delete;
    holder_ref& operator=(const holder_ref&) = delete;
    // Dropping the holder releases the buffer, which can run the exporter's Python code;
    // without the lock this thread is being ended at exit and the holder is leaked.
    ~holder_ref() noexcept(false) {
        if (holder_ != nullptr && guard_may_release()) drop_reference(holder_);
    }
    buffer_holder* get() const noexcept { return holder_; }
    [[nodiscard]] buffer_holder* release() noexcept { return std::exchange(holder_, nullptr); }

private:
    buffer_holder* holder_;
};

bool check_axes(const Py_buffer& buffer, int ndim, const int* axis_flags) {
    if (buffer.ndim != ndim) {
        PyErr_Format(PyExc_ValueError,
                     "Buffer has wrong number of dimensions (expected %d, got %d)", ndim,
                     buffer.ndim);
        return false;
    }
    if (!check_uint8_item_format(buffer.format)) return false;
    if (buffer.itemsize != 1) {
        PyErr_Format(PyExc_ValueError,
                     "Item size of buffer (%zu byte%s) does not match size of '%s' (%zu byte%s)",
                     static_cast<size_t>(buffer.itemsize), buffer.itemsize > 1 ? "s" : "",
                     "uint8_t", size_t{1}, "");
        return false;
    }
    // An empty buffer addresses nothing, so how it would be addressed does not matter.
    if (buffer.len > 0 && buffer.suboffsets != nullptr) {
        for (int i = 0; i < ndim; ++i) {
            const Py_ssize_t extent = buffer.shape != nullptr ? buffer.shape[i] : 0;
            if (extent > 1 && buffer.strides == nullptr) {
                PyErr_SetString(PyExc_ValueError, "Buffer exposes suboffsets but no strides");
                return false;
            }
            // A suboffset in use means a pointer stored in the buffer: no plain strided access.
            if ((axis_flags[i] & axis_direct) != 0 && buffer.suboffsets[i] >= 0) {
                PyErr_Format(PyExc_ValueError,
                             "Buffer not compatible with direct access in dimension %d.", i);
                return false;
            }
        }
    }
    return true;
}

void fill_view(pixel_view& view, const Py_buffer& buffer, int ndim) {
    for (int i = 0; i < ndim; ++i) {
        // A shape is required by the request; an exporter that omits it gets empty extents,
        // which the rasterisers refuse rather than write through.
        view.shape[i] = buffer.shape != nullptr ? buffer.shape[i] : 0;
        view.suboffsets[i] = buffer.suboffsets != nullptr ? buffer.suboffsets[i] : -1;
    }
    if (buffer.strides != nullptr) {
        for (int i = 0; i < ndim; ++i) view.strides[i] = buffer.strides[i];
    } else {
        // Row-major order: the last axis steps one item, each earlier one a whole next axis.
        Py_ssize_t stride = buffer.itemsize;
        for (int i = ndim - 1; i >= 0; --i) {
            view.strides[i] = stride;
            stride *= view.shape[i];
        }
    }
    view.data = static_cast<std::uint8_t*>(buffer.buf);
}

}  // namespace

bool pixel_view::is_none() const noexcept { return holder == &none_holder; }

buffer_holder* none_marker() noexcept { return &none_holder; }

pixel_view acquire_view(PyObject* object, int ndim, const int* axis_flags) {
    pixel_view view;
    if (ndim < 0 || ndim > max_view_axes) {
        PyErr_SetString(PyExc_SystemError, "acquire_view: unsupported number of axes");
        return view;
    }
    if (object == Py_None) {
        view.holder = none_marker();
        return view;
    }

    auto* created = new (std::nothrow) buffer_holder;
    if (created == nullptr) {
        PyErr_NoMemory();
        return view;
    }
    created->object = owned_ref::borrow(object);
    holder_ref holder(created);

    Py_buffer& buffer = created->buffer;
    if (PyObject_GetBuffer(object, &buffer, PyBUF_RECORDS) != 0) return view;
    created->buffer_filled = true;
    if (buffer.obj == nullptr) buffer.obj = Py_NewRef(Py_None);

    if (!check_axes(buffer, ndim, axis_flags)) return view;

    fill_view(view, buffer, ndim);
    // The first acquisition: the creation reference becomes the views' shared reference.
    created->acquisitions.fetch_add(1, std::memory_order_acq_rel);
    view.holder = holder.release();
    return view;
}

pixel_view acquire_rgb_view(PyObject* object) {
    static constexpr int flags[3] = {axis_direct_strided, axis_direct_strided,
                                     axis_direct_strided};
    return acquire_view(object, 3, flags);
}

pixel_view acquire_alpha_view(PyObject* object) {
    static constexpr int flags[2] = {axis_direct_strided, axis_direct_strided};
    return acquire_view(object, 2, flags);
}

void release_view(pixel_view& view, int line) {
    buffer_holder* holder = view.holder;
    if (holder == nullptr || holder == none_marker()) {
        view.holder = nullptr;
        return;
    }
    const std::int32_t previous = holder->acquisitions.fetch_sub(1, std::memory_order_acq_rel);
    view.data = nullptr;
    if (previous > 1) {
        view.holder = nullptr;
        return;
    }
    if (previous == 1) {
        view.holder = nullptr;
        drop_reference(holder);
        return;
    }
    // Unsigned arithmetic: the count minus one without overflow even at its minimum.
    const auto shown = static_cast<std::int32_t>(static_cast<std::uint32_t>(previous) - 1u);
    char message[200];
    std::snprintf(message, sizeof message, "Acquisition count is %d (line %d)",
                  static_cast<int>(shown), line);
    Py_FatalError(message);
}

}  // namespace vestra::shapes
