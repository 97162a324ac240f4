/*
 * Turns the Python arguments of a shadow draw into a box, a sigma and a blend mode, then hands
 * them to the shared painting code. Values are read in a fixed order and the first bad one ends
 * the call, before any pixel is reached. The numbers travel in a small struct whose address passes
 * through paint_drawn as an untyped context and comes back in the callback that starts the kernel.
 */
#include "shadow_call.hpp"

#include "call_arguments.hpp"
#include "kernels/draw/box_shadow.hpp"
#include "rect_call.hpp"
#include "shape_call.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

const char draw_shadow_doc[] =
    "shadow(surface, color, rect, blur_radius, spread=0, border_radius=0, border_top_left_radius=-1, "
    "border_top_right_radius=-1, border_bottom_left_radius=-1, border_bottom_right_radius=-1, "
    "*, blend='over')\n"
    "--\n\n"
    "Draw a box shadow onto surface: the rounded rect of draw.rect grown by spread on every side "
    "(a negative spread shrinks it, the radii growing or shrinking with it), blurred by a Gaussian "
    "of standard deviation blur_radius / 2.\n\n"
    "Each pixel's coverage is the Gaussian's exact integral over the grown shape, centred on the "
    "pixel's centre; blur_radius 0 draws the grown shape with each pixel covered by its exact "
    "area, as draw.rect. The colour's alpha scales the coverage, blended as draw.rect blends "
    "(blend 'over', 'copy' or 'premultiplied'). Returns the Rect of the changed pixels, clipped, "
    "or Rect(rect.x, rect.y, 0, 0) when nothing is drawn.";

namespace {

// The order gives the indexes into v in draw_shadow_call: v[3] is the blur, v[10] the blend, and
// the corner radii start at 5, so a name moved here must move there too.
constexpr const char* parameter_names[] = {"surface",
                                           "color",
                                           "rect",
                                           "blur_radius",
                                           "spread",
                                           "border_radius",
                                           "border_top_left_radius",
                                           "border_top_right_radius",
                                           "border_bottom_left_radius",
                                           "border_bottom_right_radius",
                                           "blend"};
constexpr signature shadow_signature{"shadow", parameter_names, 11, 4, 10};

struct shadow_job {
    kernels::draw::rounded_box box;
    double sigma;
    kernels::draw::blend_mode mode;
};

// May run with the interpreter lock released, so it uses only the job's numbers and touches no
// Python object.
kernels::draw::draw_result draw_job(const void* context, const kernels::draw::pixel_target& target,
                                    const kernels::draw::paint& fill) noexcept {
    const auto& job = *static_cast<const shadow_job*>(context);
    return kernels::draw::draw_painted_shadow(job.box, job.sigma, target, fill, job.mode);
}

}  // namespace

PyObject* draw_shadow_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[11];
    if (!bind(shadow_signature, args, nargs, kwnames, v)) return nullptr;
    color_argument color{};
    values::rect_f rect{};
    if (!read_surface_color_rect(v, &color, &rect)) return nullptr;
    double blur = 0.0, spread = 0.0;
    if (!read_number(v[3], "blur_radius", 0.0, &blur)) return nullptr;
    if (blur < 0.0) {
        PyErr_Format(PyExc_ValueError, "blur_radius must be 0 or more, got %R", v[3]);
        return nullptr;
    }
    if (!read_number(v[4], "spread", 0.0, &spread)) return nullptr;
    double rx[4], ry[4];
    if (!read_corner_radii(v + 5, parameter_names + 5, rx, ry)) return nullptr;
    shadow_job job{};
    if (!read_blend(v[10], &job.mode)) return nullptr;
    job.sigma = blur * 0.5;
    // With no box to paint, the null shape still has the surface checked and returns an empty
    // rect: one at 10.7, 20.2 gives (10, 20, 0, 0).
    if (!kernels::draw::make_shadow_box(rect.x, rect.y, rect.w, rect.h, spread, rx, ry, &job.box)) {
        return paint_shape(v[0], color, nullptr, rect.x, rect.y, job.mode);
    }
    // The area of this box decides whether the lock may be let go (200 by 100 is 20000 pixels,
    // above the limit of 16384), and it bounds a converted copy, so it has to cover the blur too.
    kernels::draw::shape bounds{};
    bounds.count = 1;
    bounds.pieces[0].outer = kernels::draw::shadow_extent(job.box, job.sigma);
    // The job can live on this stack frame because paint_drawn runs the callback before it
    // returns.
    return paint_drawn(v[0], color, bounds, rect.x, rect.y, job.mode, draw_job, &job);
}

}  // namespace vestra::shapes::drawing
