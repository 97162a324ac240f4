/*
 * Reads the arguments of five drawing calls and turns each into polygons for `paint_polygons`. An
 * entry point binds its arguments to slots by a signature; the line calls then sort the slots
 * after the fourth into a `tail_arguments`, so that `line_from` serves two of them and
 * `lines_from` two more. Both end in `stroke`, which widens a centre line into outlines. The
 * polygon call reads its own slots, and goes through `stroke` only for an outline. Each argument
 * is read before painting starts, so a bad one ends the call with the surface untouched.
 */
#include "line_call.hpp"

#include <memory>
#include <new>
#include <vector>

#include "call_arguments.hpp"
#include "kernels/draw/stroke_polygons.hpp"
#include "shape_call.hpp"
#include "shell/owned_ref.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

// CPython cuts the text before the `--` line off as `__text_signature__`, which
// `inspect.signature` parses. It is kept in step with `line_signature` by hand: the same names in
// the same order, with the star before the first parameter that is keyword-only.
const char draw_line_doc[] =
    "line(surface, color, start_pos, end_pos, width=1, *, blend='over')\n"
    "--\n\n"
    "Draw an anti-aliased straight line onto surface, as pygame.draw.line: the rectangle of width "
    "centred on the segment, its ends square at the end points. Positions and width may be "
    "fractional; a width of 0 or less draws nothing. blend is as draw.rect's.";

const char draw_aaline_doc[] =
    "aaline(surface, color, start_pos, end_pos, width=1, blend=1, *, blend_mode='over')\n"
    "--\n\n"
    "draw.line, with the parameters of the installed pygame's aaline: under pygame the fifth is "
    "blend and the width is 1; under pygame-ce width, then blend. blend is pygame's flag, "
    "accepted and ignored (every line is blended; false warns, as pygame does); the blend mode "
    "is blend_mode, as draw.rect's blend.";

const char draw_lines_doc[] =
    "lines(surface, color, closed, points, width=1, *, blend='over')\n"
    "--\n\n"
    "Draw connected anti-aliased lines onto surface, as pygame.draw.lines: consecutive segments "
    "joined by miters (bevelled where a miter would reach beyond 4 widths), closed when asked, "
    "without gaps or double coverage.";

const char draw_aalines_doc[] =
    "aalines(surface, color, closed, points, blend=1, *, blend_mode='over')\n"
    "--\n\n"
    "draw.lines 1 wide, with the parameters of the installed pygame's aalines (see draw.aaline).";

const char draw_polygon_doc[] =
    "polygon(surface, color, points, width=0, *, blend='over')\n"
    "--\n\n"
    "Draw an anti-aliased polygon onto surface, as pygame.draw.polygon: filled by the non-zero "
    "rule, each pixel covered by its exact area (clamped at full where the polygon overlaps "
    "itself); with width > 0 its closed outline, as draw.lines draws it.";

namespace {

using kernels::draw::point;

// Whether the installed pygame is pygame-ce, whose aaline takes a width where pygame's takes a
// blend flag.
bool pygame_ce() {
    // Holds -1 until an import succeeds, then 0 or 1 for the rest of the process. A failed import
    // is answered as plain pygame but not remembered, so the next call tries again.
    static int known = -1;
    if (known < 0) {
        owned_ref pygame = owned_ref::steal(PyImport_ImportModule("pygame"));
        if (!pygame) {
            PyErr_Clear();
            return false;
        }
        known = PyObject_HasAttrString(pygame.get(), "IS_CE") ? 1 : 0;
    }
    return known == 1;
}

// pygame's aaline flag: an int, every value drawing the same blended line. It warns as the
// installed pygame does: pygame where it is false (unblended lines are gone), pygame-ce wherever
// it is given (the parameter is going).
bool read_blend_flag(PyObject* flag, bool ce) {
    if (flag == nullptr) return true;
    if (ce) {
        // `PyErr_WarnEx` returns -1 when the warning filters turn the warning into an exception;
        // the comparison makes that false, and the drawing call fails with that exception. The
        // flag's type and value are not looked at on this path.
        return PyErr_WarnEx(PyExc_DeprecationWarning,
                            "the blend argument of aaline and aalines is deprecated: they always blend", 1) == 0;
    }
    // A bool passes, being an int subclass; a float does not, though it has a truth value.
    if (!PyIndex_Check(flag)) {
        PyErr_Format(PyExc_TypeError, "blend must be an int, got %s", Py_TYPE(flag)->tp_name);
        return false;
    }
    const int on = PyObject_IsTrue(flag);
    if (on < 0) return false;
    if (on != 0) return true;
    return PyErr_WarnEx(PyExc_DeprecationWarning,
                        "the blend argument of aaline and aalines is deprecated: they always blend", 1) == 0;
}

bool read_position(PyObject* value, const char* message, point* out) {
    if (!read_pair(value, "position", &out->x, &out->y)) {
        // Only the errors that mean "not a pair of numbers" are reworded. Others, such as a
        // MemoryError or a KeyboardInterrupt raised while the value was being read, reach the
        // caller as they are.
        if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            PyErr_SetString(PyExc_TypeError, message);
        }
        return false;
    }
    return true;
}

// A sequence of number pairs, at least `fewest` of them, with pygame's messages.
bool read_points(PyObject* value, Py_ssize_t fewest, const char* too_few, std::vector<point>* out) {
    // Strings and bytes pass `PySequence_Check`, so they are refused by name here; otherwise the
    // complaint would be about their first item or their length.
    if (!PySequence_Check(value) || PyUnicode_Check(value) || PyBytes_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "points argument must be a sequence of number pairs");
        return false;
    }
    const Py_ssize_t n = PySequence_Size(value);
    if (n < 0) return false;
    if (n < fewest) {
        PyErr_SetString(PyExc_ValueError, too_few);
        return false;
    }
    // A length no memory holds is a MemoryError found before any allocation throws (a C++
    // exception is a last resort: a sanitized build cannot even unwind it).
    const auto count = static_cast<std::size_t>(n);
    // `reserve` throws `std::length_error` above `max_size`, so such a length is turned away
    // first. The check also keeps the byte size of the probe below from overflowing.
    if (count > out->max_size()) {
        PyErr_NoMemory();
        return false;
    }
    if (count > (std::size_t{1} << 20)) {
        // Above 1,048,576 points (16 MiB at two doubles each) the memory is first asked for with
        // the form of `new` that returns null. The probe is freed at the end of this block, so it
        // is never held together with the vector's own storage.
        const std::unique_ptr<point[]> probe(new (std::nothrow) point[count]);
        if (!probe) {
            PyErr_NoMemory();
            return false;
        }
    }
    out->clear();
    out->reserve(count);
    for (Py_ssize_t i = 0; i < n; ++i) {
        // Fetching an item or reading its numbers may run Python code that changes the sequence.
        // Going by index with a new reference keeps the item alive, and a list that has become
        // shorter gives an IndexError here rather than a stale read.
        owned_ref item = owned_ref::steal(PySequence_GetItem(value, i));
        if (!item) return false;
        point p{};
        if (!read_position(item.get(), "points must be number pairs", &p)) return false;
        out->push_back(p);
    }
    return true;
}

// The stroke of line[0 .. n), n >= 1.
PyObject* stroke(PyObject* surface, const color_argument& color, const point* line, std::size_t n,
                 bool closed, double width, kernels::draw::blend_mode mode) {
    std::vector<point> points;
    std::vector<std::size_t> ends;
    // `points` receives the outlines one after another and `ends` the index just past each, the
    // same layout the filled polygon builds by hand. `line[0]` is read afterwards, hence the need
    // for at least one point.
    kernels::draw::stroke_polyline(line, n, closed, width, points, ends);
    return paint_polygons(surface, color, points, ends, line[0].x, line[0].y, mode);
}

constexpr const char* line_names[] = {"surface", "color", "start_pos", "end_pos", "width", "blend"};
// The numbers are the parameter count, how many are required, and how many may be given by
// position: 6 names, 4 required, 5 positional leaves `blend` keyword-only. A name's place in the
// array is its index in `v`.
constexpr signature line_signature{"line", line_names, 6, 4, 5};
// aaline and aalines have a parameter named blend of their own, pygame's flag (the fifth, but
// for pygame-ce's aaline, whose fifth is width), so their blend mode is `blend_mode`.
constexpr const char* aaline_ce_names[] = {"surface", "color", "start_pos", "end_pos", "width", "blend", "blend_mode"};
constexpr signature aaline_ce_signature{"aaline", aaline_ce_names, 7, 4, 6};
constexpr const char* aaline_names[] = {"surface", "color", "start_pos", "end_pos", "blend", "blend_mode"};
constexpr signature aaline_signature{"aaline", aaline_names, 6, 4, 5};

constexpr const char* lines_names[] = {"surface", "color", "closed", "points", "width", "blend"};
constexpr signature lines_signature{"lines", lines_names, 6, 4, 5};
constexpr const char* aalines_ce_names[] = {"surface", "color", "closed", "points", "blend", "blend_mode"};
constexpr signature aalines_ce_signature{"aalines", aalines_ce_names, 6, 4, 5};
constexpr const char* aalines_names[] = {"surface", "color", "closed", "points", "blend", "blend_mode"};
constexpr signature aalines_signature{"aalines", aalines_names, 6, 4, 5};

constexpr const char* polygon_names[] = {"surface", "color", "points", "width", "blend"};
constexpr signature polygon_signature{"polygon", polygon_names, 5, 3, 4};

// The parameters after the first four: the width (or null), pygame's blend flag (or null), the
// blend mode.
struct tail_arguments {
    PyObject *width, *flag, *mode;
    bool ce_aa;  // aaline or aalines under pygame-ce: a width below 1 draws 1 wide, as there
};

// The flag is read before the blend mode, so its warning is issued even when the mode then turns
// out to be invalid.
bool read_tail(const tail_arguments& tail, double* width, kernels::draw::blend_mode* mode) {
    if (!read_number(tail.width, "width", 1.0, width) || !read_blend_flag(tail.flag, tail.ce_aa) ||
        !read_blend(tail.mode, mode)) {
        return false;
    }
    // Written as a negation so that a NaN would also become 1. A width of 0.4 is drawn 1 wide
    // here, while `draw.line` keeps it at 0.4.
    if (tail.ce_aa && !(*width >= 1.0)) *width = 1.0;
    return true;
}

PyObject* line_from(PyObject* const* v, const tail_arguments& tail) {
    if (!check_surface(v[0])) return nullptr;
    color_argument color{};
    point a{}, b{};
    double width = 1.0;
    kernels::draw::blend_mode mode{};
    // Read in the order of the parameters, stopping at the first failure, so the exception raised
    // is that of the leftmost bad argument.
    if (!read_color(v[1], &color) || !read_position(v[2], "invalid start_pos argument", &a) ||
        !read_position(v[3], "invalid end_pos argument", &b) || !read_tail(tail, &width, &mode)) {
        return nullptr;
    }
    const point ends[2] = {a, b};
    return stroke(v[0], color, ends, 2, false, width, mode);
}

PyObject* lines_from(PyObject* const* v, const tail_arguments& tail) {
    if (!check_surface(v[0])) return nullptr;
    color_argument color{};
    if (!read_color(v[1], &color)) return nullptr;
    // Any object with a truth value will do; -1 means that its `__bool__` or `__len__` raised.
    const int closed = PyObject_IsTrue(v[2]);
    if (closed < 0) return nullptr;
    std::vector<point> line;
    double width = 1.0;
    kernels::draw::blend_mode mode{};
    if (!read_points(v[3], 2, "points argument must contain 2 or more points", &line) ||
        !read_tail(tail, &width, &mode)) {
        return nullptr;
    }
    return stroke(v[0], color, line.data(), line.size(), closed != 0, width, mode);
}

// The tail of aaline's and aalines' arguments under the installed pygame.
tail_arguments aa_tail(PyObject* const* v, bool ce) {
    // Without pygame-ce the signature has six parameters, so `v[6]` is not touched, and the null
    // width makes `read_number` fall back to 1.
    return ce ? tail_arguments{v[4], v[5], v[6], true} : tail_arguments{nullptr, v[4], v[5], false};
}

}  // namespace

PyObject* draw_line_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[6];
    if (!bind(line_signature, args, nargs, kwnames, v)) return nullptr;
    // There is no pygame flag here: the null keeps `read_blend_flag` silent, and `blend` is the
    // mode itself.
    return line_from(v, {v[4], nullptr, v[5], false});
}

PyObject* draw_aaline_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[7];
    // Asked before binding, because the answer decides whether a fifth positional argument is a
    // width or a flag.
    const bool ce = pygame_ce();
    if (!bind(ce ? aaline_ce_signature : aaline_signature, args, nargs, kwnames, v)) return nullptr;
    return line_from(v, aa_tail(v, ce));
}

PyObject* draw_lines_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[6];
    if (!bind(lines_signature, args, nargs, kwnames, v)) return nullptr;
    return lines_from(v, {v[4], nullptr, v[5], false});
}

PyObject* draw_aalines_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[7];
    const bool ce = pygame_ce();
    if (!bind(ce ? aalines_ce_signature : aalines_signature, args, nargs, kwnames, v)) return nullptr;
    // pygame-ce's aalines has no width: its fifth is the flag.
    return lines_from(v, tail_arguments{nullptr, v[4], v[5], ce});
}

PyObject* draw_polygon_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* v[5];
    if (!bind(polygon_signature, args, nargs, kwnames, v)) return nullptr;
    if (!check_surface(v[0])) return nullptr;
    color_argument color{};
    std::vector<point> shape;
    double width = 0.0;
    kernels::draw::blend_mode mode{};
    if (!read_color(v[1], &color) ||
        !read_points(v[2], 3, "points argument must contain more than 2 points", &shape) ||
        !read_number(v[3], "width", 0.0, &width) || !read_blend(v[4], &mode)) {
        return nullptr;
    }
    // The outline is always closed, so the last point is joined to the first without the caller
    // repeating it.
    if (width > 0.0) return stroke(v[0], color, shape.data(), shape.size(), true, width, mode);
    std::vector<std::size_t> ends;
    // One end at `shape.size()` makes all the points a single polygon. With `ends` left empty
    // there is no polygon, yet the call still goes through `paint_polygons` to get its result.
    if (width == 0.0) ends.push_back(shape.size());  // a negative width draws nothing
    // `shape[0]` exists because `read_points` has refused fewer than 3 points.
    return paint_polygons(v[0], color, shape, ends, shape[0].x, shape[0].y, mode);
}

}  // namespace vestra::shapes::drawing
