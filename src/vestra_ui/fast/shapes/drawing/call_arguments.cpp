/*
 * Turns the raw arguments of a fast call into C++ values, reporting failure by returning false
 * with a Python exception set. `bind` runs first and fills an array with one slot per parameter,
 * null where nothing was given. The readers then take single slots, and the null is what lets them
 * apply a default. A colour takes two steps: `read_color` keeps a mapped int as a bare word, and
 * `resolve_color` turns it into channels once the pixel format is at hand.
 */
#include "call_arguments.hpp"

#include "gradient_paint.hpp"

#include "shell/owned_ref.hpp"
#include "shell/python_compat.hpp"
#include "values/pygame_types.hpp"
#include "values/rect_value.hpp"
#include "values/replaced_error.hpp"

namespace vestra::shapes::drawing {

bool bind(const signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** values) {
    const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    // pygame's words for too many arguments, counting those that may be positional.
    if (nargs > sig.positional) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd arguments (%zd given)", sig.name,
                     sig.positional, nargs);
        return false;
    }
    if (nargs + keywords > sig.count) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd arguments (%zd given)", sig.name,
                     sig.count, nargs + keywords);
        return false;
    }
    // `values` needs room for `sig.count` entries. Null marks a slot as still free, which both the
    // duplicate check and the required check below rely on.
    for (Py_ssize_t i = 0; i < sig.count; ++i) values[i] = i < nargs ? args[i] : nullptr;
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t i = 0;
        while (i < sig.count && !PyUnicode_EqualToUTF8(name, sig.parameters[i])) ++i;
        if (i == sig.count) {
            PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for %s()", name,
                         sig.name);
            return false;
        }
        // A slot already filled means the parameter came twice: for a first parameter `a`, a call
        // f(1, a=2) finds values[0] set and reports position 1.
        if (values[i] != nullptr) {
            PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%zd)",
                         sig.name, sig.parameters[i], i + 1);
            return false;
        }
        // In a fast call the keyword values follow the positional ones in `args`, in the order of
        // `kwnames`.
        values[i] = args[nargs + k];
    }
    // Checked only after the keywords are bound, since a required parameter may be given by name.
    for (Py_ssize_t i = 0; i < sig.required; ++i) {
        if (values[i] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zd)", sig.name,
                         sig.parameters[i], i + 1);
            return false;
        }
    }
    return true;
}

bool read_number(PyObject* value, const char* name, double fallback, double* out) {
    if (value == nullptr) {
        *out = fallback;
        return true;
    }
    return values::parse_real(value, name, out);
}

bool read_pair(PyObject* value, const char* name, double* x, double* y) {
    // Text and bytes are sequences too, so without these tests a two-character string would get as
    // far as having its items parsed as numbers.
    const bool sequence = PySequence_Check(value) && !PyUnicode_Check(value) &&
                          !PyBytes_Check(value) && !PyByteArray_Check(value);
    const Py_ssize_t n = sequence ? PySequence_Size(value) : -1;
    // -1 stands for two cases: a failed size call, whose own exception is kept, and a
    // non-sequence, which has none yet and gets the message below.
    if (n == -1 && PyErr_Occurred()) return false;
    if (n != 2) {
        PyErr_Format(PyExc_TypeError, "%s must be a pair of numbers", name);
        return false;
    }
    // Both numbers are parsed before either output is written, so a bad second item leaves `x` and
    // `y` untouched.
    double v[2];
    for (Py_ssize_t i = 0; i < 2; ++i) {
        owned_ref item = owned_ref::steal(PySequence_GetItem(value, i));
        if (!item || !values::parse_real(item.get(), name, &v[i])) return false;
    }
    *x = v[0];
    *y = v[1];
    return true;
}

bool read_blend(PyObject* value, kernels::draw::blend_mode* out) {
    using kernels::draw::blend_mode;
    *out = blend_mode::over;
    if (value == nullptr) return true;
    if (!PyUnicode_Check(value)) {
        PyErr_Format(PyExc_TypeError, "blend must be a str, got %s", Py_TYPE(value)->tp_name);
        return false;
    }
    static constexpr struct {
        const char* name;
        blend_mode mode;
    } modes[] = {{"over", blend_mode::over}, {"copy", blend_mode::copy},
                 {"premultiplied", blend_mode::premultiplied}};
    for (const auto& m : modes) {
        if (PyUnicode_EqualToUTF8(value, m.name)) {
            *out = m.mode;
            return true;
        }
    }
    PyErr_Format(PyExc_ValueError, "blend must be 'over', 'copy' or 'premultiplied', got %R", value);
    return false;
}

// Tries a gradient, then an int, then any other colour form. Only the field that matches is
// filled, so `gradient` and `mapped` must be looked at before `word` or `channels`.
bool read_color(PyObject* color, color_argument* out) {
    out->gradient = as_gradient(color);
    out->mapped = false;
    if (out->gradient != nullptr) return true;
    out->mapped = PyLong_Check(color);
    if (!out->mapped) return values::parse_color(color, &out->channels);
    // A mapped int, as pygame.draw takes one, read in the surface's format once that is known.
    int overflow = 0;
    const long long mapped = PyLong_AsLongLongAndOverflow(color, &overflow);
    // -1 is also a valid mapped colour, so only a pending exception makes it a failure. An int too
    // large for long long sets `overflow` without an exception and is refused by the range test.
    if (mapped == -1 && PyErr_Occurred()) return false;
    // pygame's map_rgb gives a signed 32-bit value: both readings of the word are taken.
    if (overflow != 0 || mapped < -0x80000000LL || mapped > 0xFFFFFFFFLL) {
        PyErr_Format(PyExc_ValueError, "color as a mapped int must fit in 32 bits, got %S", color);
        return false;
    }
    // The cast wraps modulo 2^32, so -1 becomes 0xFFFFFFFF and -0x80000000 becomes 0x80000000.
    out->word = static_cast<std::uint32_t>(mapped);
    return true;
}

// Meaningful only where `gradient` is null, as `read_color` sets neither `word` nor `channels` for
// a gradient.
values::rgba8 resolve_color(const color_argument& color, const pixel_format& format) {
    return color.mapped ? unmap_color(format, color.word) : color.channels;
}

bool read_border_color(PyObject* value, color_argument* out) {
    // `out` is not written here, so whether a border was given has to be judged from the argument
    // itself, as `bordered` does.
    if (value == nullptr || value == Py_None) return true;
    if (read_color(value, out)) return true;
    // The colour's own message names `color`: the error is made again naming this argument,
    // of the same type, the colour's error as its cause.
    PyObject* const type = PyErr_ExceptionMatches(PyExc_TypeError) ? PyExc_TypeError : PyExc_ValueError;
    values::replaced_error error;
    owned_ref holder;
    return error.replace(type, "border_color must be a colour or a gradient, got %s",
                         values::type_name(value, holder));
}

// The result points at the caller's `border`, which must outlive it. A NaN width fails the
// comparison and gives null.
const color_argument* bordered(PyObject* border_color, double width, const color_argument& border) {
    return border_color != nullptr && border_color != Py_None && width > 0.0 ? &border : nullptr;
}

}  // namespace vestra::shapes::drawing

namespace vestra::shapes::drawing {

// Reads from left to right and stops at the first failure, so the exception is that of the
// earliest bad argument.
bool read_surface_color_rect(PyObject* const* v, color_argument* color, values::rect_f* rect) {
    return check_surface(v[0]) && read_color(v[1], color) && values::parse_rect(v[2], "rect", rect);
}

bool read_surface_color_rect_width(PyObject* const* v, double fallback, color_argument* color,
                                   values::rect_f* rect, double* width) {
    return read_surface_color_rect(v, color, rect) && read_number(v[3], "width", fallback, width);
}

}  // namespace vestra::shapes::drawing
