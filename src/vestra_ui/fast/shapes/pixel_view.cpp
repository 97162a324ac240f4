// Placeholder until the full view unit lands: buffer request and axis count only.
#include "pixel_view.hpp"

namespace vestra::shapes {

// Kept on the heap so the Py_buffer stays at one address until its release: an exporter may point
// shape or strides into the struct itself.
struct buffer_holder {
    Py_buffer buffer;
};

namespace {
buffer_holder none_holder;
}

// The address of one static holder stands for None, so None differs from a failed request without
// a buffer behind it.
buffer_holder* none_marker() noexcept { return &none_holder; }
bool pixel_view::is_none() const noexcept { return holder == &none_holder; }

// None gives the marker and sets no error. On failure the Python error is set and the view goes
// back without a holder from here.
pixel_view acquire_view(PyObject* object, int ndim, const int*) {
    pixel_view view;
    if (object == Py_None) {
        view.holder = none_marker();
        return view;
    }
    auto* holder = new buffer_holder;
    if (PyObject_GetBuffer(object, &holder->buffer, PyBUF_RECORDS) < 0) {
        delete holder;
        return view;
    }
    // The buffer is already held at this point, so a wrong axis count has to release it before the
    // holder is deleted.
    if (holder->buffer.ndim != ndim) {
        PyErr_Format(PyExc_ValueError, "Buffer has wrong number of dimensions (expected %d, got %d)",
                     ndim, holder->buffer.ndim);
        PyBuffer_Release(&holder->buffer);
        delete holder;
        return view;
    }
    view.holder = holder;
    view.data = static_cast<std::uint8_t*>(holder->buffer.buf);
    for (int i = 0; i < ndim; ++i) {
        view.shape[i] = holder->buffer.shape[i];
        view.strides[i] = holder->buffer.strides[i];
    }
    return view;
}

pixel_view acquire_rgb_view(PyObject* object) { return acquire_view(object, 3, nullptr); }
pixel_view acquire_alpha_view(PyObject* object) { return acquire_view(object, 2, nullptr); }

// The marker is static and must not be deleted. Clearing the holder makes a second call do
// nothing.
void release_view(pixel_view& view, int) {
    if (view.holder != nullptr && !view.is_none()) {
        PyBuffer_Release(&view.holder->buffer);
        delete view.holder;
    }
    view.holder = nullptr;
    view.data = nullptr;
}

}  // namespace vestra::shapes
