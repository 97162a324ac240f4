#include "rect_call.hpp"

#include "call_arguments.hpp"
#include "shape_call.hpp"
#include "shell/owned_ref.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

const char draw_rect_doc[] =
    "rect(surface, color, rect, width=0, border_radius=0, border_top_left_radius=-1, "
    "border_top_right_radius=-1, border_bottom_left_radius=-1, border_bottom_right_radius=-1, "
    "*, blend='over')\n"
    "--\n\n"
    "Draw an anti-aliased rectangle, rounded if radii are given, straight onto surface, "
    "blended with the colour's alpha.\n\n"
    "The arguments are those of pygame.draw.rect; rect, width and the radii may be fractional "
    "and are drawn at their exact place, each pixel covered by its exact area. A radius may also "
    "be a pair (horizontal, vertical) for an elliptical corner. blend is 'over' (source-over), "
    "'copy' (every channel and alpha move to the colour's by the coverage: a transparent colour "
    "clears) or 'premultiplied' (pixels and colour premultiplied). Returns the Rect of the changed "
    "pixels, clipped, or Rect(rect.x, rect.y, 0, 0) when nothing is drawn.";

namespace {

constexpr const char* parameter_names[] = {"surface",
                                           "color",
                                           "rect",
                                           "width",
                                           "border_radius",
                                           "border_top_left_radius",
                                           "border_top_right_radius",
                                           "border_bottom_left_radius",
                                           "border_bottom_right_radius",
                                           "blend"};
constexpr signature rect_signature{"rect", parameter_names, 10, 3, 9};

// A corner radius: a number, or a pair (horizontal, vertical). *given is false where the
// argument is missing or a number below 0, which pygame reads as "take border_radius".
bool read_radius(PyObject* value, const char* name, bool* given, double* rx, double* ry) {
    *given = false;
    if (value == nullptr) return true;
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

}  // namespace

PyObject* draw_rect_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[10];
    if (!bind(rect_signature, args, nargs, kwnames, v)) return nullptr;
    color_argument color{};
    values::rect_f rect{};
    double width = 0.0;
    if (!read_surface_color_rect_width(v, 0.0, &color, &rect, &width)) return nullptr;
    double common_x = 0.0, common_y = 0.0;
    bool common_given = false;
    if (!read_radius(v[4], "border_radius", &common_given, &common_x, &common_y)) return nullptr;
    // pygame.draw.rect's order of corners is the kernels' own.
    double rx[4], ry[4];
    for (int k = 0; k < 4; ++k) {
        bool given = false;
        if (!read_radius(v[5 + k], parameter_names[5 + k], &given, &rx[k], &ry[k])) return nullptr;
        if (!given) {
            rx[k] = common_x;
            ry[k] = common_y;
        }
    }
    kernels::draw::blend_mode mode{};
    if (!read_blend(v[9], &mode)) return nullptr;
    kernels::draw::shape shape;  // filled by the builder (see shape_call.hpp)
    const bool drawn = kernels::draw::make_rect_shape(rect.x, rect.y, rect.w, rect.h, width, rx, ry, &shape);
    return paint_shape(v[0], color, drawn ? &shape : nullptr, rect.x, rect.y, mode);
}

}  // namespace vestra::shapes::drawing
