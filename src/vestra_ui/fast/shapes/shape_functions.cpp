// The Python-facing halves of the two rasterisers: read the arguments, make the surface and
// its pixel views, then hand plain numbers and pointers to the kernels with the interpreter
// lock released. Each failure point reports the source line listed beside it.
#include "shape_functions.hpp"

#include "conversions.hpp"
#include "module_state.hpp"
#include "owned_ref.hpp"
#include "pixel_view.hpp"
#include "shape_kernels.hpp"
#include "traceback_entry.hpp"

namespace vestra::shapes {

namespace {

// Outline function (first line 19).
namespace outline_lines {
constexpr int width = 22, height = 23, surface = 33, rgb_view = 35, alpha_view = 36;
constexpr int alpha = 38, red = 39, green = 40, blue = 41;
}  // namespace outline_lines

// Filled function (first line 75).
namespace filled_lines {
constexpr int width = 78, height = 79, surface = 84, fill = 87, alpha = 90;
constexpr int rgb_view = 94, alpha_view = 95, red = 102, green = 103, blue = 104;
}  // namespace filled_lines

// Reports a failure at `line` of `function` and returns null, for `return fail(...)`.
PyObject* fail(const char* function, int line) {
    add_traceback_entry(function, line);
    return nullptr;
}

// Tuple item `index`, or null with IndexError: a short tuple is never read past its end.
PyObject* tuple_item(PyObject* tuple, Py_ssize_t index) {
    if (index >= PyTuple_GET_SIZE(tuple)) {
        PyErr_SetString(PyExc_IndexError, "tuple index out of range");
        return nullptr;
    }
    return PyTuple_GET_ITEM(tuple, index);
}

// `int(size[index])` as a 32-bit integer; -1 with an exception set on failure.
std::int32_t size_item(PyObject* size, Py_ssize_t index) {
    if (size == Py_None) {
        PyErr_SetString(PyExc_TypeError, "'NoneType' object is not subscriptable");
        return -1;
    }
    PyObject* item = tuple_item(size, index);
    if (item == nullptr) return -1;
    if (PyLong_CheckExact(item)) return to_int32(item);
    owned_ref integer = owned_ref::steal(PyNumber_Long(item));
    if (!integer) return -1;
    return to_int32(integer.get());
}

bool failed_int(std::int32_t value) { return value == -1 && PyErr_Occurred(); }
bool failed_channel(std::uint8_t value) { return value == 255 && PyErr_Occurred(); }

// `pygame.Surface((w, h), pygame.SRCALPHA)`, with `pygame` looked up afresh at each use.
owned_ref new_surface(std::int32_t w, std::int32_t h) {
    const constant_names& n = state().names;
    owned_ref pygame = lookup_global(n.pygame.get());
    if (!pygame) return {};
    owned_ref surface_type = owned_ref::steal(PyObject_GetAttr(pygame.get(), n.surface_type.get()));
    if (!surface_type) return {};
    owned_ref extent = owned_ref::steal(Py_BuildValue("(ii)", w, h));
    if (!extent) return {};
    pygame = lookup_global(n.pygame.get());
    if (!pygame) return {};
    owned_ref srcalpha = owned_ref::steal(PyObject_GetAttr(pygame.get(), n.srcalpha.get()));
    if (!srcalpha) return {};
    PyObject* call_args[] = {extent.get(), srcalpha.get()};
    return owned_ref::steal(PyObject_Vectorcall(surface_type.get(), call_args, 2, nullptr));
}

// The pair of views over one surface, released colour first on every exit.
struct surface_views {
    pixel_view rgb;
    pixel_view alpha;
    int rgb_line = 0, alpha_line = 0;

    surface_views() = default;
    surface_views(const surface_views&) = delete;
    surface_views& operator=(const surface_views&) = delete;
    ~surface_views() {
        release_view(rgb, rgb_line);
        release_view(alpha, alpha_line);
    }
};

enum class view_kind { rgb, alpha };

// `pygame.surfarray.<method>(surface)` made into a view; the array itself is dropped at once
// and lives on in the view's holder. The view must be able to hold the w x h pixels.
bool take_view(view_kind kind, PyObject* surface, std::int32_t w, std::int32_t h,
               pixel_view& view) {
    const constant_names& n = state().names;
    owned_ref pygame = lookup_global(n.pygame.get());
    if (!pygame) return false;
    owned_ref surfarray = owned_ref::steal(PyObject_GetAttr(pygame.get(), n.surfarray.get()));
    if (!surfarray) return false;
    PyObject* method = kind == view_kind::rgb ? n.pixels3d.get() : n.pixels_alpha.get();
    owned_ref array = owned_ref::steal(PyObject_CallMethodOneArg(surfarray.get(), method, surface));
    if (!array) return false;
    view = kind == view_kind::rgb ? acquire_rgb_view(array.get()) : acquire_alpha_view(array.get());
    array.reset();
    if (view.failed()) return false;

    const char* what = kind == view_kind::rgb ? "pixels3d" : "pixels_alpha";
    if (view.is_none()) {
        PyErr_Format(PyExc_TypeError, "%s() returned None instead of an array", what);
        return false;
    }
    // Empty surfaces write nothing, so any extents will do for them.
    if (w <= 0 || h <= 0) return true;
    if (kind == view_kind::rgb) {
        if (view.shape[0] < w || view.shape[1] < h || view.shape[2] < 3) {
            PyErr_Format(PyExc_ValueError,
                         "pixels3d() returned an array of shape (%zd, %zd, %zd); drawing needs "
                         "at least (%d, %d, 3)",
                         view.shape[0], view.shape[1], view.shape[2], w, h);
            return false;
        }
    } else if (view.shape[0] < w || view.shape[1] < h) {
        PyErr_Format(PyExc_ValueError,
                     "pixels_alpha() returned an array of shape (%zd, %zd); drawing needs at "
                     "least (%d, %d)",
                     view.shape[0], view.shape[1], w, h);
        return false;
    }
    return true;
}

kernels::rgb_plane rgb_plane_of(const pixel_view& view) {
    return {view.data, view.strides[0], view.strides[1], view.strides[2]};
}

kernels::alpha_plane alpha_plane_of(const pixel_view& view) {
    return {view.data, view.strides[0], view.strides[1]};
}

// Reads red, green and blue in that order; false with an exception set at `failed_line`.
bool read_channels(PyObject* color, kernels::paint& paint, const int (&lines)[3],
                   int& failed_line) {
    std::uint8_t* channels[] = {&paint.red, &paint.green, &paint.blue};
    for (Py_ssize_t i = 0; i < 3; ++i) {
        failed_line = lines[i];
        PyObject* item = tuple_item(color, i);
        if (item == nullptr) return false;
        *channels[i] = to_uint8(item);
        if (failed_channel(*channels[i])) return false;
    }
    return true;
}

}  // namespace

PyObject* draw_filled_rounded_rect(PyObject* size, std::int32_t radius, PyObject* color) noexcept {
    constexpr const char* fn = filled_qualified_name;
    namespace line = filled_lines;

    const std::int32_t w = size_item(size, 0);
    if (failed_int(w)) return fail(fn, line::width);
    const std::int32_t h = size_item(size, 1);
    if (failed_int(h)) return fail(fn, line::height);
    const std::int32_t r = kernels::effective_radius(w, h, radius);

    owned_ref surface = new_surface(w, h);
    if (!surface) return fail(fn, line::surface);

    // Below one pixel of radius the shape is the plain rectangle: the surface fills itself.
    if (r < 1) {
        owned_ref filled = owned_ref::steal(
            PyObject_CallMethodOneArg(surface.get(), state().names.fill.get(), color));
        if (!filled) return fail(fn, line::fill);
        return surface.release();
    }

    kernels::paint paint{0, 0, 0, 255};
    if (color == Py_None) {
        PyErr_SetString(PyExc_TypeError, "object of type 'NoneType' has no len()");
        return fail(fn, line::alpha);
    }
    if (PyTuple_GET_SIZE(color) > 3) {
        paint.alpha = to_int32(PyTuple_GET_ITEM(color, 3));
        if (failed_int(paint.alpha)) return fail(fn, line::alpha);
        if (paint.alpha == 0) return surface.release();  // fully transparent, as created
    }

    surface_views views;
    views.rgb_line = line::rgb_view;
    views.alpha_line = line::alpha_view;
    if (!take_view(view_kind::rgb, surface.get(), w, h, views.rgb)) return fail(fn, line::rgb_view);
    if (!take_view(view_kind::alpha, surface.get(), w, h, views.alpha))
        return fail(fn, line::alpha_view);

    int failed_line = 0;
    if (!read_channels(color, paint, {line::red, line::green, line::blue}, failed_line))
        return fail(fn, failed_line);

    const kernels::rgb_plane rgb = rgb_plane_of(views.rgb);
    const kernels::alpha_plane alpha = alpha_plane_of(views.alpha);
    PyThreadState* released = PyEval_SaveThread();
    kernels::draw_filled_rounded_rect(rgb, alpha, w, h, r, paint);
    PyEval_RestoreThread(released);
    return surface.release();
}

PyObject* draw_outlined_rounded_rect(PyObject* size, std::int32_t radius, float width,
                                     PyObject* color) noexcept {
    constexpr const char* fn = outline_qualified_name;
    namespace line = outline_lines;

    const std::int32_t w = size_item(size, 0);
    if (failed_int(w)) return fail(fn, line::width);
    const std::int32_t h = size_item(size, 1);
    if (failed_int(h)) return fail(fn, line::height);
    const std::int32_t r = kernels::effective_radius(w, h, radius);

    owned_ref surface = new_surface(w, h);
    if (!surface) return fail(fn, line::surface);

    surface_views views;
    views.rgb_line = line::rgb_view;
    views.alpha_line = line::alpha_view;
    if (!take_view(view_kind::rgb, surface.get(), w, h, views.rgb)) return fail(fn, line::rgb_view);
    if (!take_view(view_kind::alpha, surface.get(), w, h, views.alpha))
        return fail(fn, line::alpha_view);

    // The colour is read only once both views exist.
    kernels::paint paint{0, 0, 0, 255};
    if (color == Py_None) {
        PyErr_SetString(PyExc_TypeError, "object of type 'NoneType' has no len()");
        return fail(fn, line::alpha);
    }
    if (PyTuple_GET_SIZE(color) > 3) {
        paint.alpha = to_int32(PyTuple_GET_ITEM(color, 3));
        if (failed_int(paint.alpha)) return fail(fn, line::alpha);
    }
    int failed_line = 0;
    if (!read_channels(color, paint, {line::red, line::green, line::blue}, failed_line))
        return fail(fn, failed_line);

    const kernels::rgb_plane rgb = rgb_plane_of(views.rgb);
    const kernels::alpha_plane alpha = alpha_plane_of(views.alpha);
    PyThreadState* released = PyEval_SaveThread();
    kernels::draw_outlined_rounded_rect(rgb, alpha, w, h, r, width, paint);
    PyEval_RestoreThread(released);
    return surface.release();
}

}  // namespace vestra::shapes
