/*
 * Turns the Python arguments of three round shapes into geometry and hands it to the shared
 * painting functions. Each call binds its arguments into an array ordered like its name table,
 * converts them in turn and returns null at the first failure, before anything is painted.
 * Ellipses and circles become a `shape` for paint_shape; an arc becomes one closed polygon for
 * paint_polygons, unless it spans a full turn, when it takes the ellipse's path. Empty geometry
 * still goes to the painter, which makes the returned Rect.
 */
#include "ellipse_call.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "call_arguments.hpp"
#include "kernels/draw/box_polygon.hpp"
#include "shape_call.hpp"
#include "shell/owned_ref.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

const char draw_ellipse_doc[] =
    "ellipse(surface, color, rect, width=0, *, blend='over', border_color=None)\n"
    "--\n\n"
    "Draw an anti-aliased ellipse inscribed in rect straight onto surface, blended with the "
    "colour's alpha.\n\n"
    "The arguments are those of pygame.draw.ellipse; rect and width may be fractional. width 0 "
    "fills; a width > 0 draws the ellipse less the one inscribed in rect inset by width. "
    "Returns the Rect of the changed pixels, clipped, or Rect(rect.x, rect.y, 0, 0) when "
    "nothing is drawn. blend, border_color and gradient colours are as draw.rect's.";

const char draw_circle_doc[] =
    "circle(surface, color, center, radius, width=0, draw_top_right=None, draw_top_left=None, "
    "draw_bottom_left=None, draw_bottom_right=None, *, blend='over', border_color=None)\n"
    "--\n\n"
    "Draw an anti-aliased circle straight onto surface, blended with the colour's alpha.\n\n"
    "The arguments are those of pygame.draw.circle; center, radius and width may be "
    "fractional, and the disc covers [cx - radius, cx + radius] on each axis. width 0 (or "
    "radius or more) fills; a width > 0 draws a ring. When any draw_* flag is true only those "
    "quarters are drawn. Returns the Rect of the changed pixels, clipped, or "
    "Rect(center, (0, 0)) when nothing is drawn. blend, border_color and gradient colours are "
    "as draw.rect's.";

const char draw_arc_doc[] =
    "arc(surface, color, rect, start_angle, stop_angle, width=1, *, blend='over')\n"
    "--\n\n"
    "Draw an anti-aliased elliptical arc onto surface, as pygame.draw.arc: the part of the ring "
    "that draw.ellipse(surface, color, rect, width) draws from start_angle to stop_angle, in "
    "radians, 0 pointing right and pi/2 up, counter-clockwise as seen (stop_angle raised by tau "
    "when below start_angle; equal angles draw nothing). Its ends are cut straight from the "
    "outer to the inner ellipse at the same angle; a width that leaves no inner ellipse draws a "
    "pie. Returns the Rect of the changed pixels, or Rect(rect.x, rect.y, 0, 0).";

namespace {

constexpr const char* arc_names[] = {"surface", "color", "rect", "start_angle", "stop_angle", "width", "blend"};
// Seven names, the first five required and the first six accepted by position, which leaves blend
// keyword-only. The order of the names fixes the indices into `v` in the call, so a new name in
// the middle shifts them.
constexpr signature arc_signature{"arc", arc_names, 7, 5, 6};

constexpr const char* ellipse_names[] = {"surface", "color", "rect", "width", "blend", "border_color"};
constexpr signature ellipse_signature{"ellipse", ellipse_names, 6, 3, 4};

constexpr const char* circle_names[] = {"surface",        "color",         "center",
                                        "radius",         "width",         "draw_top_right",
                                        "draw_top_left",  "draw_bottom_left", "draw_bottom_right",
                                        "blend",          "border_color"};
constexpr signature circle_signature{"circle", circle_names, 11, 4, 9};

}  // namespace

PyObject* draw_ellipse_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[6];
    if (!bind(ellipse_signature, args, nargs, kwnames, v)) return nullptr;
    color_argument color{};
    values::rect_f rect{};
    double width = 0.0;
    if (!read_surface_color_rect_width(v, 0.0, &color, &rect, &width)) return nullptr;
    kernels::draw::blend_mode mode{};
    color_argument border{};
    if (!read_blend(v[4], &mode) || !read_border_color(v[5], &border)) return nullptr;
    kernels::draw::shape shape;  // filled by the builder (see shape_call.hpp)
    const bool drawn = kernels::draw::make_ellipse_shape(rect.x, rect.y, rect.w, rect.h, width, &shape);
    return paint_shape(v[0], color, drawn ? &shape : nullptr, rect.x, rect.y, mode, bordered(v[5], width, border));
}

PyObject* draw_circle_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[11];
    if (!bind(circle_signature, args, nargs, kwnames, v)) return nullptr;
    if (!check_surface(v[0])) return nullptr;
    color_argument color{};
    double cx = 0.0, cy = 0.0, radius = 0.0, width = 0.0;
    if (!read_color(v[1], &color) || !read_pair(v[2], "center", &cx, &cy) ||
        !values::parse_real(v[3], "radius", &radius) || !read_number(v[4], "width", 0.0, &width)) {
        return nullptr;
    }
    // draw_top_right, draw_top_left, draw_bottom_left, draw_bottom_right: bits 1, 2, 4, 8.
    unsigned quadrants = 0;
    // As pygame reads them: ints (bools and __index__ numbers among them), None for "not given".
    for (int k = 0; k < 4; ++k) {
        // Slots 5 to 8 hold the flags in the order of circle_names, so k picks the value, its name
        // for the error and its bit: draw_top_left and draw_bottom_right alone give 2 | 8 = 10.
        // With none set, `quadrants` stays 0, which stands for the whole circle.
        PyObject* flag = v[5 + k];
        if (flag == nullptr || flag == Py_None) continue;
        if (!PyIndex_Check(flag)) {
            PyErr_Format(PyExc_TypeError, "%s must be an int or a bool, got %s", circle_names[5 + k],
                         Py_TYPE(flag)->tp_name);
            return nullptr;
        }
        // Truth is taken from the integer that __index__ returns, not from the object's own truth
        // value.
        owned_ref number = owned_ref::steal(PyNumber_Index(flag));
        if (!number) return nullptr;
        const int on = PyObject_IsTrue(number.get());
        if (on < 0) return nullptr;
        if (on) quadrants |= 1u << k;
    }
    kernels::draw::blend_mode mode{};
    color_argument border{};
    if (!read_blend(v[9], &mode) || !read_border_color(v[10], &border)) return nullptr;
    kernels::draw::shape shape;  // filled by the builder (see shape_call.hpp)
    const bool drawn = kernels::draw::make_circle_shape(cx, cy, radius, width, quadrants, &shape);
    return paint_shape(v[0], color, drawn ? &shape : nullptr, cx, cy, mode, bordered(v[10], width, border));
}

PyObject* draw_arc_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[7];
    if (!bind(arc_signature, args, nargs, kwnames, v)) return nullptr;
    color_argument color{};
    values::rect_f rect{};
    double start = 0.0, stop = 0.0, width = 1.0;
    kernels::draw::blend_mode mode{};
    if (!read_surface_color_rect(v, &color, &rect) || !values::parse_real(v[3], "start_angle", &start) ||
        !values::parse_real(v[4], "stop_angle", &stop) ||
        !read_number(v[5], "width", 1.0, &width) || !read_blend(v[6], &mode)) {
        return nullptr;
    }
    constexpr double tau = 2.0 * std::numbers::pi;
    // One turn is added at most once: 3pi/2 to pi/2 becomes 3pi/2 to 5pi/2, a sweep of pi. If stop
    // is still below start after that, no branch below adds points and nothing is drawn.
    if (stop < start) stop += tau;
    const double a = 0.5 * rect.w, b = 0.5 * rect.h;
    // Growing these vectors may throw; memory_checked in draw_module.cpp turns that into
    // MemoryError, so no raw owned reference may be held across the calls that fill them.
    std::vector<kernels::draw::point> points;
    std::vector<std::size_t> ends;
    if (stop - start >= tau) {  // the whole ring
        kernels::draw::shape ring;  // filled by the builder (see shape_call.hpp)
        // The width test comes first because the ellipse builder takes width 0 as filled, whereas
        // an arc of width 0 must draw nothing.
        const bool drawn = width > 0.0 && kernels::draw::make_ellipse_shape(rect.x, rect.y, rect.w, rect.h, width, &ring);
        return paint_shape(v[0], color, drawn ? &ring : nullptr, rect.x, rect.y, mode);
    }
    if (stop > start && width > 0.0 && a > 0.0 && b > 0.0) {
        const double cx = rect.x + a, cy = rect.y + b;
        // pygame's angles turn counter-clockwise on the screen, whose y axis points down. The
        // start is taken within one turn, so that huge angles keep their fraction of a turn.
        const double sweep = stop - start;
        // The sweep was taken from the unreduced angles, so reducing the start cannot change it:
        // 5pi/2 becomes pi/2 with the same sweep.
        const double from = std::fmod(start, tau);
        const double t0 = -from, t1 = -(from + sweep);
        const kernels::draw::window everywhere{-1e300, -1e300, 1e300, 1e300};
        // The outer edge runs from t0 to t1 and the inner one back from t1 to t0, so the polygon's
        // two joining edges are the straight cuts at the ends. Running both the same way would
        // make those edges cross the band. For a 100 by 60 rect and width 10 the half-axes are 50
        // and 30 outside, 40 and 20 inside.
        kernels::draw::elliptic_arc(cx, cy, a, b, t0, t1, everywhere, points);
        const double ia = a - width, ib = b - width;
        // One half-axis at zero is enough to lose the inner ellipse: width 30 in a 100 by 60 rect
        // leaves 20 and 0.
        if (ia > 0.0 && ib > 0.0) {
            kernels::draw::elliptic_arc(cx, cy, ia, ib, t1, t0, everywhere, points);
        } else {
            points.push_back({cx, cy});  // no inner ellipse: a pie
        }
        // Marks where the only contour stops, one past its last point. For an empty rect or sweep
        // both vectors stay empty.
        ends.push_back(points.size());
    }
    return paint_polygons(v[0], color, points, ends, rect.x, rect.y, mode);
}

}  // namespace vestra::shapes::drawing
