#include "public/public_functions.hpp"

#include <algorithm>
#include <cmath>

#include "public/drawing_targets.hpp"
#include "public/public_binding.hpp"
#include "shell/owned_ref.hpp"
#include "values/color_value.hpp"
#include "values/pygame_types.hpp"
#include "values/size_value.hpp"

namespace vestra::shapes::public_api {

namespace {

using values::int32_max;

constexpr const char* filled_parameters[] = {"size", "radius", "color"};
constexpr const char* outline_parameters[] = {"size", "radius", "width", "color"};
constexpr signature filled_signature = {"rounded_rect", filled_parameters, 3};
constexpr signature outline_signature = {"rounded_rect_outline", outline_parameters, 4};

// An exact int or float already in the form the native side takes, handed on as it is.
owned_ref reused(PyObject* value) { return owned_ref::borrow(value); }

// The size as the native side takes it: the caller's own tuple when it is already exact.
owned_ref size_argument(PyObject* value, values::size_wh* size) {
    bool reuse = false;
    if (!values::parse_size(value, size, &reuse)) return {};
    if (reuse) return reused(value);
    return owned_ref::steal(Py_BuildValue("(ii)", size->w, size->h));
}

// Any radius past the 32-bit range (infinity too) means fully round: the native side limits it
// to half the size anyway. Fractions truncate toward zero.
owned_ref radius_argument(PyObject* value) {
    if (PyLong_CheckExact(value)) {
        int overflow = 0;
        const long long radius = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow == 0 && radius >= 0 && radius <= int32_max) return reused(value);
    }
    values::real_number number;
    if (!values::read_real(value, "radius", &number)) return {};
    const bool negative = number.integral
                              ? number.overflow < 0 || (number.overflow == 0 && number.integer < 0)
                              : std::isnan(number.floating) || number.floating < 0.0;
    if (negative) {
        PyErr_Format(PyExc_ValueError, "radius must not be negative or NaN, got %R", number.object.get());
        return {};
    }
    const std::int64_t in_range = number.in_int32_range();
    return owned_ref::steal(PyLong_FromLongLong(in_range < 0 ? int32_max : in_range));
}

bool refuse_width(PyObject* number) {
    PyErr_Format(PyExc_ValueError, "width must be finite and not negative, got %R", number);
    return false;
}

// The stroke width as a float; an int too large for one is refused like infinity.
bool width_value(PyObject* value, double* width) {
    if (PyFloat_CheckExact(value)) {
        *width = PyFloat_AS_DOUBLE(value);
        return (std::isfinite(*width) && *width >= 0.0) || refuse_width(value);
    }
    values::real_number number;
    if (!values::read_real(value, "width", &number)) return false;
    if (!number.integral) {
        *width = number.floating;
    } else {
        const bool negative = number.overflow < 0 || (number.overflow == 0 && number.integer < 0);
        if (negative) return refuse_width(number.object.get());
        *width = PyLong_AsDouble(number.object.get());
        if (*width == -1.0 && PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
            PyErr_Clear();
            return refuse_width(number.object.get());
        }
    }
    return (std::isfinite(*width) && *width >= 0.0) || refuse_width(number.object.get());
}

// An exact tuple of 3 or 4 exact ints from 0 to 255: the native functions take it as it is.
bool is_exact_channel_tuple(PyObject* value) {
    if (!PyTuple_CheckExact(value)) return false;
    const Py_ssize_t count = PyTuple_GET_SIZE(value);
    if (count != 3 && count != 4) return false;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PyTuple_GET_ITEM(value, i);
        if (!PyLong_CheckExact(item)) return false;
        int overflow = 0;
        const long channel = PyLong_AsLongAndOverflow(item, &overflow);
        if (overflow != 0 || channel < 0 || channel > 255) return false;
    }
    return true;
}

// Every colour draw.rect takes; an int as pygame.Color(int) reads it, 0xRRGGBBAA (there is no
// surface whose format a mapped value could be read in).
owned_ref color_argument(PyObject* value) {
    if (is_exact_channel_tuple(value)) return reused(value);
    values::rgba8 color{};
    const bool read = PyLong_Check(value) ? values::parse_packed_color(value, &color)
                                          : values::parse_color(value, &color);
    if (!read) return {};
    return owned_ref::steal(Py_BuildValue("(iiii)", color.r, color.g, color.b, color.a));
}

// SDL's text when a surface's pixels cannot be allocated, or its size not even addressed.
constexpr const char* out_of_memory_text = "Out of memory";

bool is_out_of_memory(PyObject* exception) {
    owned_ref text = owned_ref::steal(PyObject_Str(exception));
    if (!text) {
        PyErr_Clear();
        return false;
    }
    return PyUnicode_EqualToUTF8(text.get(), out_of_memory_text) == 1;
}

// The native call's result; a surface that could not be allocated is blamed on `size` (still a
// pygame.error, the original as its cause), which pygame's bare "Out of memory" does not name.
PyObject* surface_made(PyObject* result, const values::size_wh& size) {
    if (result != nullptr) return result;
    // Taken first: the types may not be loaded yet, and loading them runs Python code.
    PyObject* original = PyErr_GetRaisedException();
    const values::pygame_types* types = values::pygame_value_types();
    if (types == nullptr) PyErr_Clear();  // the original error is the one to report
    if (types == nullptr || !PyErr_GivenExceptionMatches(original, types->error) ||
        !is_out_of_memory(original)) {
        PyErr_SetRaisedException(original);
        return nullptr;
    }
    PyErr_Format(types->error,
                 "size (%d, %d) is too large: its surface of %d x %d pixels could not be "
                 "allocated (%s)",
                 size.w, size.h, size.w, size.h, out_of_memory_text);
    PyObject* replacement = PyErr_GetRaisedException();
    PyException_SetCause(replacement, original);
    PyErr_SetRaisedException(replacement);
    return nullptr;
}

}  // namespace

PyObject* rounded_rect(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* bound[most_parameters];
    if (!bind(filled_signature, args, nargs, kwnames, bound)) return nullptr;
    const drawing_targets* targets = load_drawing_targets();
    if (targets == nullptr) return nullptr;
    values::size_wh size{};
    owned_ref size_arg = size_argument(bound[0], &size);
    if (!size_arg) return nullptr;
    owned_ref radius_arg = radius_argument(bound[1]);
    if (!radius_arg) return nullptr;
    owned_ref color_arg = color_argument(bound[2]);
    if (!color_arg) return nullptr;
    PyObject* call[] = {size_arg.get(), radius_arg.get(), color_arg.get()};
    return surface_made(PyObject_Vectorcall(targets->filled, call, 3, nullptr), size);
}

PyObject* rounded_rect_outline(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* bound[most_parameters];
    if (!bind(outline_signature, args, nargs, kwnames, bound)) return nullptr;
    const drawing_targets* targets = load_drawing_targets();
    if (targets == nullptr) return nullptr;
    values::size_wh size{};
    owned_ref size_arg = size_argument(bound[0], &size);
    if (!size_arg) return nullptr;
    owned_ref radius_arg = radius_argument(bound[1]);
    if (!radius_arg) return nullptr;
    double width = 0.0;
    if (!width_value(bound[2], &width)) return nullptr;
    owned_ref color_arg = color_argument(bound[3]);
    if (!color_arg) return nullptr;
    // A stroke of half the shorter side or more covers the whole shape: draw it filled, as
    // pygame.draw.rect fills when its width is that large. The native outline would erode the
    // shape from the outside instead.
    if (2.0 * width >= static_cast<double>(std::min(size.w, size.h))) {
        PyObject* call[] = {size_arg.get(), radius_arg.get(), color_arg.get()};
        return surface_made(PyObject_Vectorcall(targets->filled, call, 3, nullptr), size);
    }
    owned_ref width_arg = PyFloat_CheckExact(bound[2]) ? reused(bound[2])
                                                       : owned_ref::steal(PyFloat_FromDouble(width));
    if (!width_arg) return nullptr;
    PyObject* call[] = {size_arg.get(), radius_arg.get(), width_arg.get(), color_arg.get()};
    return surface_made(PyObject_Vectorcall(targets->outline, call, 4, nullptr), size);
}

}  // namespace vestra::shapes::public_api
