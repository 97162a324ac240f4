// The Python-facing halves of the two rasterisers: read the arguments, make the surface and
// its pixel views, then hand plain numbers and pointers to the kernels with the interpreter
// lock released. Each failure point reports the source line listed beside it.
#include "shape_functions.hpp"

#include "kernels/shape_kernels.hpp"
#include "shell/conversions.hpp"
#include "shell/interpreter_lock.hpp"
#include "shell/module_state.hpp"
#include "shell/owned_ref.hpp"
#include "shell/recursion_guard.hpp"
#include "shell/traceback_entry.hpp"
#include "views/pixel_view.hpp"

namespace vestra::shapes {

namespace {

// The source line of each step that can fail, per function.
struct step_lines {
    int width, height, surface, rgb_view, alpha_view, alpha, red, green, blue;
};
constexpr step_lines outline_lines{22, 23, 33, 35, 36, 38, 39, 40, 41};  // first line 19
constexpr step_lines filled_lines{78, 79, 84, 94, 95, 90, 102, 103, 104};  // first line 75
constexpr int filled_fill_line = 87;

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
    // int() of the item may be Python code that calls the function again (recursion_guard.hpp).
    if (!enter_recursive_call()) return -1;
    owned_ref integer = owned_ref::steal(PyNumber_Long(item));
    leave_recursive_call();
    if (!integer) return -1;
    return to_int32(integer.get());
}

bool failed_int(std::int32_t value) { return value == -1 && PyErr_Occurred(); }
bool failed_channel(std::uint8_t value) { return value == 255 && PyErr_Occurred(); }

// `pygame.Surface((w, h), pygame.SRCALPHA)`, with `pygame` looked up afresh at each use.
// Out of line, so that its references are on the stack only while it runs.
[[gnu::noinline]] owned_ref new_surface(std::int32_t w, std::int32_t h) {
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

// The pair of views over one surface, released colour first on every exit. Declared before
// the surface in each routine, so that a failure drops the surface first and then releases
// the views. Releasing a view can run the exporter's Python code; without the lock this
// thread is being ended at exit, and the views are leaked.
struct surface_views {
    pixel_view rgb;
    pixel_view alpha;
    int rgb_line = 0, alpha_line = 0;

    surface_views() = default;
    surface_views(const surface_views&) = delete;
    surface_views& operator=(const surface_views&) = delete;
    ~surface_views() noexcept(false) {
        if (!guard_may_release()) return;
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

// One of red, green and blue; false with an exception set.
bool read_channel(PyObject* color, Py_ssize_t index, std::uint8_t& channel) {
    PyObject* item = tuple_item(color, index);
    if (item == nullptr) return false;
    channel = to_uint8(item);
    return !failed_channel(channel);
}

// Reads red, green and blue in that order; false with an exception set at `failed_line`.
// Written out rather than looped over tables, which would sit on the stack while each
// channel's `__int__` runs.
bool read_channels(PyObject* color, kernels::paint& paint, const step_lines& lines,
                   int& failed_line) {
    failed_line = lines.red;
    if (!read_channel(color, 0, paint.red)) return false;
    failed_line = lines.green;
    if (!read_channel(color, 1, paint.green)) return false;
    failed_line = lines.blue;
    return read_channel(color, 2, paint.blue);
}

// The colour's alpha: item 3 when there is one (no range limit), else opaque.
bool read_alpha(PyObject* color, std::int32_t& alpha) {
    if (color == Py_None) {
        PyErr_SetString(PyExc_TypeError, "object of type 'NoneType' has no len()");
        return false;
    }
    alpha = 255;
    if (PyTuple_GET_SIZE(color) <= 3) return true;
    alpha = to_int32(PyTuple_GET_ITEM(color, 3));
    return !failed_int(alpha);
}

// Width and height from `size`; false with an exception set at `failed_line`.
bool read_size(PyObject* size, const step_lines& lines, std::int32_t& w, std::int32_t& h,
               int& failed_line) {
    failed_line = lines.width;
    w = size_item(size, 0);
    if (failed_int(w)) return false;
    failed_line = lines.height;
    h = size_item(size, 1);
    return !failed_int(h);
}

// Both views of the surface, colour first; false with an exception set at `failed_line`.
bool take_views(PyObject* surface, std::int32_t w, std::int32_t h, const step_lines& lines,
                surface_views& views, int& failed_line) {
    views.rgb_line = lines.rgb_view;
    views.alpha_line = lines.alpha_view;
    failed_line = lines.rgb_view;
    if (!take_view(view_kind::rgb, surface, w, h, views.rgb)) return false;
    failed_line = lines.alpha_view;
    return take_view(view_kind::alpha, surface, w, h, views.alpha);
}

// Runs a kernel over the views with the interpreter lock released; the kernel touches
// nothing but the pixel memory and the numbers it is given.
template <typename Kernel>
[[gnu::noinline]] void run_unlocked(const surface_views& views, Kernel kernel) {
    const kernels::rgb_plane rgb = rgb_plane_of(views.rgb);
    const kernels::alpha_plane alpha = alpha_plane_of(views.alpha);
    run_without_interpreter_lock([&]() noexcept { kernel(rgb, alpha); });
}

// Each routine runs in two frames. The first reads the size, whose items can run Python code
// (`__int__`) that may call the routine again; the second holds the surface and the views.
// Keeping the first small, and the second off the stack until the size is read, keeps a deep
// recursion through a size item close to what the same recursion through `int()` needs.

[[gnu::noinline]] PyObject* draw_filled_sized(std::int32_t w, std::int32_t h, std::int32_t radius,
                                              PyObject* color) {
    constexpr const char* fn = filled_qualified_name;
    const step_lines& line = filled_lines;
    int failed_line = 0;

    surface_views views;  // before the surface: on failure the surface goes first
    const std::int32_t r = kernels::effective_radius(w, h, radius);
    owned_ref surface = new_surface(w, h);
    if (!surface) return fail(fn, line.surface);

    // Below one pixel of radius the shape is the plain rectangle: the surface fills itself.
    if (r < 1) {
        owned_ref filled = owned_ref::steal(
            PyObject_CallMethodOneArg(surface.get(), state().names.fill.get(), color));
        if (!filled) return fail(fn, filled_fill_line);
        return surface.release();
    }

    kernels::paint paint{0, 0, 0, 255};
    if (!read_alpha(color, paint.alpha)) return fail(fn, line.alpha);
    if (paint.alpha == 0) return surface.release();  // fully transparent, as created

    if (!take_views(surface.get(), w, h, line, views, failed_line)) return fail(fn, failed_line);
    if (!read_channels(color, paint, line, failed_line)) return fail(fn, failed_line);

    run_unlocked(views, [=](const kernels::rgb_plane& rgb, const kernels::alpha_plane& alpha) {
        kernels::draw_filled_rounded_rect(rgb, alpha, w, h, r, paint);
    });
    return surface.release();
}

[[gnu::noinline]] PyObject* draw_outlined_sized(std::int32_t w, std::int32_t h,
                                                std::int32_t radius, float width,
                                                PyObject* color) {
    constexpr const char* fn = outline_qualified_name;
    const step_lines& line = outline_lines;
    int failed_line = 0;

    surface_views views;  // before the surface: on failure the surface goes first
    const std::int32_t r = kernels::effective_radius(w, h, radius);
    owned_ref surface = new_surface(w, h);
    if (!surface) return fail(fn, line.surface);

    if (!take_views(surface.get(), w, h, line, views, failed_line)) return fail(fn, failed_line);

    // Unlike the filled shape, the colour is read only once both views exist.
    kernels::paint paint{0, 0, 0, 255};
    if (!read_alpha(color, paint.alpha)) return fail(fn, line.alpha);
    if (!read_channels(color, paint, line, failed_line)) return fail(fn, failed_line);

    run_unlocked(views, [=](const kernels::rgb_plane& rgb, const kernels::alpha_plane& alpha) {
        kernels::draw_outlined_rounded_rect(rgb, alpha, w, h, r, width, paint);
    });
    return surface.release();
}

}  // namespace

PyObject* draw_filled_rounded_rect(PyObject* size, std::int32_t radius, PyObject* color) {
    std::int32_t w = 0, h = 0;
    int failed_line = 0;
    if (!read_size(size, filled_lines, w, h, failed_line))
        return fail(filled_qualified_name, failed_line);
    return draw_filled_sized(w, h, radius, color);
}

PyObject* draw_outlined_rounded_rect(PyObject* size, std::int32_t radius, float width,
                                     PyObject* color) {
    std::int32_t w = 0, h = 0;
    int failed_line = 0;
    if (!read_size(size, outline_lines, w, h, failed_line))
        return fail(outline_qualified_name, failed_line);
    return draw_outlined_sized(w, h, radius, width, color);
}

}  // namespace vestra::shapes
