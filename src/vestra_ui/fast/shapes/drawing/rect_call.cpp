/*
 * Turns the arguments of a rectangle call into a kernel shape and hands it to `paint_shape` with
 * the colour, blend mode and optional border. The slots filled by `bind` are read group by group,
 * and a failure in any of them returns before the shape is built. The two radius readers are also
 * visible outside: one reads a single argument, the other applies it to the common radius and the
 * four corners.
 */
#include "rect_call.hpp"

#include "call_arguments.hpp"
#include "shape_call.hpp"
#include "shell/owned_ref.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

const char draw_rect_doc[] =
    "rect(surface, color, rect, width=0, border_radius=0, border_top_left_radius=-1, "
    "border_top_right_radius=-1, border_bottom_left_radius=-1, border_bottom_right_radius=-1, "
    "*, blend='over', border_color=None)\n"
    "--\n\n"
    "Draw an anti-aliased rectangle, rounded if radii are given, straight onto surface, "
    "blended with the colour's alpha.\n\n"
    "The arguments are those of pygame.draw.rect; rect, width and the radii may be fractional "
    "and are drawn at their exact place, each pixel covered by its exact area. A radius may also "
    "be a pair (horizontal, vertical) for an elliptical corner. blend is 'over' (source-over), "
    "'copy' (every channel and alpha move to the colour's by the coverage: a transparent colour "
    "clears) or 'premultiplied' (pixels and colour premultiplied). color may also be a "
    "LinearGradient or RadialGradient. With border_color and a width > 0, color fills the whole "
    "shape and a border of width inside its edge is painted in border_color, both in one pass "
    "(no halo, no seam). Returns the Rect of the changed "
    "pixels, clipped, or Rect(rect.x, rect.y, 0, 0) when nothing is drawn.";

namespace {

// The order is relied on by index: 0 to 3 are read together, 4 to 8 are the radii, 9 and 10 the
// blend and the border colour. A parameter inserted in between shifts all of these.
constexpr const char* parameter_names[] = {"surface",
                                           "color",
                                           "rect",
                                           "width",
                                           "border_radius",
                                           "border_top_left_radius",
                                           "border_top_right_radius",
                                           "border_bottom_left_radius",
                                           "border_bottom_right_radius",
                                           "blend",
                                           "border_color"};
// 11 parameters, 3 required, 9 allowed by position, which leaves `blend` and `border_color`
// keyword-only.
constexpr signature rect_signature{"rect", parameter_names, 11, 3, 9};

}  // namespace

bool read_radius(PyObject* value, const char* name, bool* given, double* rx, double* ry) {
    *given = false;
    if (value == nullptr) return true;
    // Text and byte strings are sequences too, and `b"ab"` would otherwise be read as the pair
    // (97, 98); they go to the number parser instead.
    if (PySequence_Check(value) && !PyUnicode_Check(value) && !PyBytes_Check(value) &&
        !PyByteArray_Check(value)) {
        *given = true;
        return read_pair(value, name, rx, ry);
    }
    double r = 0.0;
    if (!values::parse_real(value, name, &r)) return false;
    *given = r >= 0.0;
    *rx = *ry = r;
    return true;
}

bool read_corner_radii(PyObject* const* v, const char* const* names, double rx[4], double ry[4]) {
    double common_x = 0.0, common_y = 0.0;
    bool common_given = false;
    if (!read_radius(v[0], names[0], &common_given, &common_x, &common_y)) return false;
    // pygame.draw.rect's order of corners is the kernels' own.
    for (int k = 0; k < 4; ++k) {
        bool given = false;
        if (!read_radius(v[1 + k], names[1 + k], &given, &rx[k], &ry[k])) return false;
        // With `border_radius` 8, a top left of (12, 4), a bottom right of 0 and the others left
        // out, `rx` becomes {12, 8, 8, 0} and `ry` {4, 8, 8, 0}: 0 counts as given and keeps that
        // corner square.
        if (!given) {
            rx[k] = common_x;
            ry[k] = common_y;
        }
    }
    return true;
}

PyObject* draw_rect_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[11];
    if (!bind(rect_signature, args, nargs, kwnames, v)) return nullptr;
    color_argument color{};
    values::rect_f rect{};
    double width = 0.0;
    if (!read_surface_color_rect_width(v, 0.0, &color, &rect, &width)) return nullptr;
    double rx[4], ry[4];
    // Both pointers move by the same 4, so each radius is reported under its own name.
    if (!read_corner_radii(v + 4, parameter_names + 4, rx, ry)) return nullptr;
    kernels::draw::blend_mode mode{};
    color_argument border{};
    if (!read_blend(v[9], &mode) || !read_border_color(v[10], &border)) return nullptr;
    kernels::draw::shape shape;  // filled by the builder (see shape_call.hpp)
    // False means there is nothing to draw. That is no error: a null shape still goes to
    // `paint_shape`, with `rect.x` and `rect.y` for the empty Rect it returns.
    const bool drawn = kernels::draw::make_rect_shape(rect.x, rect.y, rect.w, rect.h, width, rx, ry, &shape);
    return paint_shape(v[0], color, drawn ? &shape : nullptr, rect.x, rect.y, mode,
                       bordered(v[10], width, border));
}

}  // namespace vestra::shapes::drawing
