/*
 * Serves one Python call that draws an anti-aliased rectangle on a pygame surface. draw_rect_call
 * binds the arguments, reads the surface's pixel format, converts the rest into a rect_request and
 * builds a shape from it; after that, paint takes hold of the pixels and runs the kernel. The
 * format must be known before the colour, since a mapped int can be decoded only with it. A step
 * that fails returns false or null, or sets a flag, with a Python exception pending. The result is
 * a new rectangle object, either the changed box or one of zero size.
 */
#include "rect_call.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kernels/draw_rect.hpp"
#include "shell/owned_ref.hpp"
#include "surface_pixels.hpp"
#include "shell/interpreter_lock.hpp"
#include "values/color_value.hpp"
#include "values/pygame_types.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

const char draw_rect_doc[] =
    "rect(surface, color, rect, width=0, border_radius=0, border_top_left_radius=-1, "
    "border_top_right_radius=-1, border_bottom_left_radius=-1, border_bottom_right_radius=-1)\n"
    "--\n\n"
    "Draw an anti-aliased rectangle, rounded if radii are given, straight onto surface, "
    "blended with the colour's alpha.\n\n"
    "The arguments are those of pygame.draw.rect; rect, width and the radii may be fractional "
    "and are drawn at their exact place. Returns the Rect of the changed pixels, clipped, or "
    "Rect(rect.x, rect.y, 0, 0) when nothing is drawn.";

namespace {

// Everything the kernel needs, read from the arguments before a pixel is touched.
struct rect_request {
    values::rgba8 color;
    values::rect_f rect;
    double width = 0.0;
    // Top left, top right, bottom left, bottom right: the order of corner_names and of the last
    // four parameters.
    double radii[4] = {0.0, 0.0, 0.0, 0.0};
};

// Ints go through the surface's format and other objects through parse_color. The cast to 32 bits
// makes -1 and 0xFFFFFFFF the same pixel word, so either reading of a mapped colour gives the same
// channels.
bool read_color(PyObject* color, const pixel_format& format, values::rgba8* out) {
    if (!PyLong_Check(color)) return values::parse_color(color, out);
    // A mapped int, as pygame.draw.rect takes one, read in the surface's own format.
    int overflow = 0;
    // An int beyond the range of long long gives -1 with overflow set and no exception, so it
    // passes the next test and is refused by the range check.
    const long long mapped = PyLong_AsLongLongAndOverflow(color, &overflow);
    if (mapped == -1 && PyErr_Occurred()) return false;
    // pygame's map_rgb gives a signed 32-bit value: both readings of the word are taken.
    if (overflow != 0 || mapped < -0x80000000LL || mapped > 0xFFFFFFFFLL) {
        PyErr_Format(PyExc_ValueError, "color as a mapped int must fit in 32 bits, got %S", color);
        return false;
    }
    *out = unmap_color(format, static_cast<std::uint32_t>(mapped));
    return true;
}

// An optional number; `fallback` when the argument was left out.
bool read_number(PyObject* value, const char* name, double fallback, double* out) {
    if (value == nullptr) {
        *out = fallback;
        return true;
    }
    return values::parse_real(value, name, out);
}

// Converts in parameter order and stops at the first failure, so the exception concerns the
// earliest bad argument. On failure *out may be partly filled.
bool read_request(PyObject* color, PyObject* rect, PyObject* width, PyObject* radius,
                  PyObject* const corners[4], const pixel_format& format, rect_request* out) {
    static const char* const corner_names[4] = {
        "border_top_left_radius", "border_top_right_radius", "border_bottom_left_radius",
        "border_bottom_right_radius"};
    if (!read_color(color, format, &out->color)) return false;
    if (!values::parse_rect(rect, "rect", &out->rect)) return false;
    if (!read_number(width, "width", 0.0, &out->width)) return false;
    double common = 0.0;
    if (!read_number(radius, "border_radius", 0.0, &common)) return false;
    // With border_radius=8 and border_top_right_radius=0, the left-out corners stay at -1 and take
    // 8, giving {8, 0, 8, 8}; an explicit 0 keeps that corner square.
    for (int k = 0; k < 4; ++k) {
        double r = -1.0;
        if (!read_number(corners[k], corner_names[k], -1.0, &r)) return false;
        // As pygame: a corner radius below 0 takes border_radius.
        out->radii[k] = r < 0.0 ? common : r;
    }
    return true;
}

// Rounds toward zero: 3.7 gives 3 and -2.5 gives -2, while 1e12 is held at INT_MAX.
int truncated(double v) {
    // Finite by now; clamped before the conversion, which then cannot overflow.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Returns a new reference, or null with an exception set.
PyObject* new_rect(int x, int y, int w, int h) {
    const values::pygame_types* types = values::pygame_value_types();
    if (types == nullptr) return nullptr;
    owned_ref numbers[4] = {owned_ref::steal(PyLong_FromLong(x)), owned_ref::steal(PyLong_FromLong(y)),
                            owned_ref::steal(PyLong_FromLong(w)), owned_ref::steal(PyLong_FromLong(h))};
    // The numbers are checked together after all four are made; the owned_ref array drops those
    // that exist if another failed.
    for (const owned_ref& n : numbers) {
        if (!n) return nullptr;
    }
    PyObject* args[4] = {numbers[0].get(), numbers[1].get(), numbers[2].get(), numbers[3].get()};
    return PyObject_Vectorcall(types->rect, args, 4, nullptr);
}

// What pygame.draw.rect gives when nothing is drawn.
PyObject* nothing_drawn(const values::rect_f& rect) {
    return new_rect(truncated(rect.x), truncated(rect.y), 0, 0);
}

// An empty box is a valid result, so failure is reported through *failed instead. The pixels stay
// held until this function returns, which is after the kernel has finished and the interpreter
// lock is back.
kernels::draw::changed_box paint(PyObject* surface, const pixel_format& format,
                                 const rect_request& request,
                                 const kernels::draw::rect_shape& shape, bool* failed) {
    surface_pixels pixels;
    kernels::draw::pixel_target target{};
    *failed = !pixels.acquire(surface, format, &target);
    if (*failed) return {0, 0, 0, 0};
    // Clears the whole array first, so bytes that belong to no channel, such as the unused one of
    // a 32-bit pixel, are zero.
    for (std::uint8_t& byte : target.colour) byte = 0;
    target.colour[format.red] = request.color.r;
    target.colour[format.green] = request.color.g;
    target.colour[format.blue] = request.color.b;
    // The paint is stored as opaque; the request's own alpha goes to the kernel as a separate
    // argument.
    if (format.alpha >= 0) target.colour[format.alpha] = 255;
    kernels::draw::changed_box changed{0, 0, 0, 0};
    // The one place the lock is let go: the kernel touches only the pixel memory and numbers.
    run_without_interpreter_lock(
        [&]() noexcept { changed = kernels::draw::draw_rect(shape, target, request.color.a); });
    return changed;
}

// pygame.draw.rect's parameters, in order; the first three are required.
constexpr const char* parameter_names[] = {"surface",
                                           "color",
                                           "rect",
                                           "width",
                                           "border_radius",
                                           "border_top_left_radius",
                                           "border_top_right_radius",
                                           "border_bottom_left_radius",
                                           "border_bottom_right_radius"};
// The first three names are the required ones. draw_rect_call picks values by position, so a
// change in the order of parameter_names must be matched there.
constexpr Py_ssize_t parameter_count = 9, required_count = 3;

// Binds fast-call arguments to the parameters, with the messages of PyArg_ParseTupleAndKeywords.
// values[i] is borrowed, null where left out. False with TypeError set.
bool bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** values) {
    const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    // Checked before the copy below, which could otherwise leave surplus positional arguments
    // unnoticed.
    if (nargs + keywords > parameter_count) {
        PyErr_Format(PyExc_TypeError, "rect() takes at most %zd arguments (%zd given)",
                     parameter_count, nargs + keywords);
        return false;
    }
    for (Py_ssize_t i = 0; i < parameter_count; ++i) values[i] = i < nargs ? args[i] : nullptr;
    // Keyword values follow the positional ones in args. For rect(s, c, r, border_radius=5), nargs
    // is 3, so the value is args[3] and lands in values[4].
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t i = 0;
        while (i < parameter_count && !PyUnicode_EqualToUTF8(name, parameter_names[i])) ++i;
        if (i == parameter_count) {
            PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for rect()", name);
            return false;
        }
        // A filled slot means the parameter already came by position; without this test the
        // keyword would silently replace it.
        if (values[i] != nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "argument for rect() given by name ('%s') and position (%zd)",
                         parameter_names[i], i + 1);
            return false;
        }
        values[i] = args[nargs + k];
    }
    // Runs after the keywords, because a required parameter may also be given by name.
    for (Py_ssize_t i = 0; i < required_count; ++i) {
        if (values[i] == nullptr) {
            PyErr_Format(PyExc_TypeError, "rect() missing required argument '%s' (pos %zd)",
                         parameter_names[i], i + 1);
            return false;
        }
    }
    return true;
}

}  // namespace

// Every argument is converted before the pixels are acquired, so a bad one raises even if nothing
// would have been drawn.
PyObject* draw_rect_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* values[parameter_count];
    if (!bind(args, nargs, kwnames, values)) return nullptr;
    PyObject* surface = values[0];
    PyObject* color = values[1];
    PyObject* rect = values[2];
    PyObject* width = values[3];
    PyObject* radius = values[4];
    // values[5] to values[8] are the four corners, in the order read_request expects.
    PyObject* const* corners = values + 5;
    pixel_format format{};
    if (!read_pixel_format(surface, &format)) return nullptr;
    rect_request request;
    if (!read_request(color, rect, width, radius, corners, format, &request)) return nullptr;

    kernels::draw::rect_shape shape{};
    const values::rect_f& r = request.rect;
    // make_shape also fills shape, and a false result means there is nothing to draw rather than
    // an error. A fully transparent colour ends here too, before the surface's view is taken.
    if (!kernels::draw::make_shape(r.x, r.y, r.w, r.h, request.width, request.radii, &shape) ||
        request.color.a == 0) {
        return nothing_drawn(r);
    }
    bool failed = false;
    const kernels::draw::changed_box changed = paint(surface, format, request, shape, &failed);
    if (failed) return nullptr;
    // The kernel can run and still change nothing; the answer is then the zero-size rectangle at
    // the requested position, not at the box's origin.
    if (changed.x1 <= changed.x0) return nothing_drawn(r);
    // x1 and y1 are exclusive: a box from x0 = 10 to x1 = 30 is 20 pixels wide.
    return new_rect(changed.x0, changed.y0, changed.x1 - changed.x0, changed.y1 - changed.y0);
}

}  // namespace vestra::shapes::drawing
