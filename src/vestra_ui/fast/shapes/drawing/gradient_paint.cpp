/*
 * Builds two Python gradient types that share one object layout, constructor and destructor.
 * Construction parses and validates everything once, keeping the stops twice: as parsed arguments
 * for drawing and as a tuple for the attribute. The attributes have no setters, so a gradient
 * keeps the values it was made with. add_gradient_types must have run before as_gradient can
 * recognise a value; resolve_gradient then turns the object into a kernel paint for one surface
 * format, since channel order and mapped colours depend on it.
 */
#include "gradient_paint.hpp"

#include <cmath>
#include <cstddef>

#include "shell/owned_ref.hpp"
#include "values/pygame_types.hpp"
#include "values/rect_value.hpp"

namespace vestra::shapes::drawing {

// The colour stays as the argument was read, because a mapped int has no channels until
// resolve_gradient knows the surface's format.
struct gradient_stop_argument {
    double offset;
    color_argument color;
};

// Allocated zeroed, so until read_stops succeeds the two pointers may be null and dealloc must
// accept that. A radial gradient leaves y1 at 0.
struct gradient_object {
    PyObject_HEAD
    kernels::draw::paint_kind kind;
    double x0, y0, x1, y1;  // linear: start and end; radial: centre and radius (x1)
    Py_ssize_t count;
    gradient_stop_argument* stops;  // PyMem memory, `count` of them
    PyObject* stops_value;          // the stops as the attribute shows them: (offset, colour) pairs
};

namespace {

// The two types, made once for the process (the module admits one interpreter) and kept.
PyObject* linear_type = nullptr;
PyObject* radial_type = nullptr;

// Only a tuple or list of exactly two items counts, so a colour given as three or four numbers is
// not mistaken for a pair.
bool is_pair_item(PyObject* item) {
    return (PyTuple_Check(item) || PyList_Check(item)) && PySequence_Size(item) == 2;
}

// An attribute's value of a stop's colour: a pygame.Color, or the mapped int as given.
PyObject* colour_value(const color_argument& c) {
    if (c.mapped) return PyLong_FromUnsignedLong(c.word);
    const values::pygame_types* types = values::pygame_value_types();
    if (types == nullptr) return nullptr;
    return PyObject_CallFunction(types->color, "iiii", c.channels.r, c.channels.g, c.channels.b, c.channels.a);
}

// `stops`: a sequence of colours, spread evenly from 0 to 1, or of (offset, colour) pairs whose
// offsets are finite and in order.
bool read_stops(PyObject* value, gradient_object* g) {
    // Strings and bytes pass PySequence_Check, so without the extra tests "red" would be split
    // into three one-letter items.
    if (!PySequence_Check(value) || PyUnicode_Check(value) || PyBytes_Check(value)) {
        PyErr_Format(PyExc_TypeError, "stops must be a sequence of colours or of (offset, colour) pairs, got %s",
                     Py_TYPE(value)->tp_name);
        return false;
    }
    // A tuple fixes the items and their number for the whole loop; reading a stop can run Python
    // code that changes the caller's list.
    owned_ref items = owned_ref::steal(PySequence_Tuple(value));
    if (!items) return false;
    const Py_ssize_t n = PyTuple_GET_SIZE(items.get());
    if (n == 0) {
        PyErr_SetString(PyExc_ValueError, "stops must not be empty");
        return false;
    }
    // Stored in `g` at once, so that the failures below need no cleanup: new_gradient drops the
    // object and dealloc frees the array.
    g->stops = static_cast<gradient_stop_argument*>(PyMem_Calloc(static_cast<std::size_t>(n), sizeof(gradient_stop_argument)));
    if (g->stops == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    g->count = n;
    owned_ref shown = owned_ref::steal(PyTuple_New(n));
    if (!shown) return false;
    // The first item settles the form for all: [(255, 0, 0), (0.5, (0, 0, 255))] is refused at its
    // second item.
    const bool pairs = is_pair_item(PyTuple_GET_ITEM(items.get(), 0));
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* item = PyTuple_GET_ITEM(items.get(), k);
        gradient_stop_argument& stop = g->stops[k];
        if (is_pair_item(item) != pairs) {
            PyErr_SetString(PyExc_TypeError, "stops must be all colours or all (offset, colour) pairs");
            return false;
        }
        if (pairs) {
            owned_ref offset = owned_ref::steal(PySequence_GetItem(item, 0));
            owned_ref colour = owned_ref::steal(PySequence_GetItem(item, 1));
            if (!offset || !colour || !values::parse_real(offset.get(), "stops offset", &stop.offset) ||
                !read_color(colour.get(), &stop.color)) {
                return false;
            }
            // Only a decrease is refused, so equal offsets pass: 0, 0.5, 0.5, 1 is accepted and 0,
            // 0.6, 0.5 is not. The message takes the previous offset from `shown`, whose entry k -
            // 1 is already filled.
            if (k > 0 && stop.offset < g->stops[k - 1].offset) {
                PyErr_Format(PyExc_ValueError, "stops offsets must be in increasing order, got %R after %R",
                             offset.get(), PyTuple_GET_ITEM(PyTuple_GET_ITEM(shown.get(), k - 1), 0));
                return false;
            }
        } else {
            if (!read_color(item, &stop.color)) return false;
            // Three colours get 0, 0.5 and 1; a lone colour gets 0, as the division would be 0 /
            // 0.
            stop.offset = n == 1 ? 0.0 : static_cast<double>(k) / static_cast<double>(n - 1);
        }
        if (as_gradient(item) != nullptr || stop.color.gradient != nullptr) {
            PyErr_SetString(PyExc_TypeError, "stops must be colours, not gradients");
            return false;
        }
        // The attribute is rebuilt from the parsed values, not from the caller's objects: (0,
        // (255, 0, 0)) shows as 0.0 and a pygame.Color.
        owned_ref offset_value = owned_ref::steal(PyFloat_FromDouble(stop.offset));
        owned_ref colour = owned_ref::steal(colour_value(stop.color));
        if (!offset_value || !colour) return false;
        PyObject* pair = PyTuple_Pack(2, offset_value.get(), colour.get());
        if (pair == nullptr) return false;
        // The tuple takes over the reference to `pair`, so it is not released here.
        PyTuple_SET_ITEM(shown.get(), k, pair);
    }
    g->stops_value = shown.release();
    return true;
}

bool read_point(PyObject* value, const char* name, double* x, double* y) {
    return read_pair(value, name, x, y);  // finite, or ValueError naming it
}

PyObject* new_gradient(PyTypeObject* type, PyObject* args, PyObject* kwargs, bool linear) {
    static const char* linear_names[] = {"start", "end", "stops", nullptr};
    static const char* radial_names[] = {"center", "radius", "stops", nullptr};
    PyObject *first = nullptr, *second = nullptr, *stops = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, linear ? "OOO:LinearGradient" : "OOO:RadialGradient",
                                     const_cast<char**>(linear ? linear_names : radial_names), &first,
                                     &second, &stops)) {
        return nullptr;
    }
    // `made` owns the object until the final release, so each early return below destroys it
    // through dealloc, however little of it has been filled.
    owned_ref made = owned_ref::steal(type->tp_alloc(type, 0));
    if (!made) return nullptr;
    auto* g = reinterpret_cast<gradient_object*>(made.get());
    g->kind = linear ? kernels::draw::paint_kind::linear : kernels::draw::paint_kind::radial;
    if (linear) {
        if (!read_point(first, "start", &g->x0, &g->y0) || !read_point(second, "end", &g->x1, &g->y1)) {
            return nullptr;
        }
    } else {
        if (!read_point(first, "center", &g->x0, &g->y0) || !values::parse_real(second, "radius", &g->x1)) {
            return nullptr;
        }
        if (g->x1 < 0.0) {
            PyErr_Format(PyExc_ValueError, "radius must not be negative, got %R", second);
            return nullptr;
        }
    }
    if (!read_stops(stops, g)) return nullptr;
    return made.release();
}

PyObject* new_linear(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return new_gradient(type, args, kwargs, true);
}

PyObject* new_radial(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return new_gradient(type, args, kwargs, false);
}

void dealloc(PyObject* self) {
    auto* g = reinterpret_cast<gradient_object*>(self);
    // Read before tp_free, after which `self` can no longer be used to find its type.
    PyTypeObject* const type = Py_TYPE(self);
    PyMem_Free(g->stops);
    Py_XDECREF(g->stops_value);
    type->tp_free(self);
    Py_DECREF(type);  // a heap type's instances hold a reference to it
}

PyObject* pair_value(double x, double y) { return Py_BuildValue("(dd)", x, y); }

PyObject* get_first(PyObject* self, void*) {
    auto* g = reinterpret_cast<gradient_object*>(self);
    return pair_value(g->x0, g->y0);
}

PyObject* get_end(PyObject* self, void*) {
    auto* g = reinterpret_cast<gradient_object*>(self);
    return pair_value(g->x1, g->y1);
}

PyObject* get_radius(PyObject* self, void*) {
    return PyFloat_FromDouble(reinterpret_cast<gradient_object*>(self)->x1);
}

PyObject* get_stops(PyObject* self, void*) {
    return Py_NewRef(reinterpret_cast<gradient_object*>(self)->stops_value);
}

PyObject* repr(PyObject* self) {
    auto* g = reinterpret_cast<gradient_object*>(self);
    owned_ref first = owned_ref::steal(pair_value(g->x0, g->y0));
    if (!first) return nullptr;
    if (g->kind == kernels::draw::paint_kind::linear) {
        owned_ref end = owned_ref::steal(pair_value(g->x1, g->y1));
        if (!end) return nullptr;
        return PyUnicode_FromFormat("LinearGradient(start=%R, end=%R, stops=%R)", first.get(), end.get(),
                                    g->stops_value);
    }
    owned_ref radius = owned_ref::steal(PyFloat_FromDouble(g->x1));
    if (!radius) return nullptr;
    return PyUnicode_FromFormat("RadialGradient(center=%R, radius=%R, stops=%R)", first.get(), radius.get(),
                                g->stops_value);
}

// The null setters make the attributes read-only. The type's descriptors keep pointers into these
// arrays, so they must live as long as the type, unlike the slots local to made_type.
PyGetSetDef linear_members[] = {
    {"start", get_first, nullptr, "The point where the first stop's colour is, (x, y).", nullptr},
    {"end", get_end, nullptr, "The point where the last stop's colour is, (x, y).", nullptr},
    {"stops", get_stops, nullptr, "The stops, as (offset, colour) pairs.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef radial_members[] = {
    {"center", get_first, nullptr, "The centre, (x, y), where the first stop's colour is.", nullptr},
    {"radius", get_radius, nullptr, "The distance from the centre at which offset 1 lies.", nullptr},
    {"stops", get_stops, nullptr, "The stops, as (offset, colour) pairs.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char linear_doc[] =
    "LinearGradient(start, end, stops)\n--\n\n"
    "A paint whose colour varies along the line from start to end, in the surface's pixel "
    "coordinates; accepted wherever a draw function takes a colour. stops is a sequence of "
    "colours, spread evenly from start (offset 0) to end (offset 1), or of (offset, colour) "
    "pairs in increasing order of offset. Each pixel takes the colour at its centre, projected "
    "onto the line; colours are interpolated premultiplied (a fade to transparent does not "
    "darken), and beyond the first and last stops their colours hold.";

const char radial_doc[] =
    "RadialGradient(center, radius, stops)\n--\n\n"
    "A paint whose colour varies with the distance from center: offset 0 at the centre, 1 at "
    "radius. stops, the interpolation and the ends are as LinearGradient's.";

PyObject* made_type(const char* name, const char* doc, newfunc make, PyGetSetDef* members) {
    PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>(doc)},
        {Py_tp_new, reinterpret_cast<void*>(make)},
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
        {Py_tp_repr, reinterpret_cast<void*>(repr)},
        {Py_tp_getset, members},
        {0, nullptr},
    };
    // Without Py_TPFLAGS_BASETYPE Python code cannot subclass these types, which lets as_gradient
    // compare exact types. The text before the last dot of `name` becomes __module__.
    PyType_Spec spec{name, static_cast<int>(sizeof(gradient_object)), 0,
                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots};
    return PyType_FromSpec(&spec);
}

}  // namespace

// Running it again reuses the types already made, so objects created earlier are still recognised.
// PyModule_AddObjectRef takes its own reference, leaving the statics theirs.
bool add_gradient_types(PyObject* module) {
    if (linear_type == nullptr) {
        linear_type = made_type("vestra_ui.fast.shapes.draw.LinearGradient", linear_doc, new_linear, linear_members);
        if (linear_type == nullptr) return false;
    }
    if (radial_type == nullptr) {
        radial_type = made_type("vestra_ui.fast.shapes.draw.RadialGradient", radial_doc, new_radial, radial_members);
        if (radial_type == nullptr) return false;
    }
    return PyModule_AddObjectRef(module, "LinearGradient", linear_type) == 0 &&
           PyModule_AddObjectRef(module, "RadialGradient", radial_type) == 0;
}

// The pointer is borrowed from `value`, which the caller must keep alive. Null means it is some
// other type and sets no exception.
const gradient_object* as_gradient(PyObject* value) {
    PyObject* const type = reinterpret_cast<PyObject*>(Py_TYPE(value));
    if (type != nullptr && (type == linear_type || type == radial_type)) {
        return reinterpret_cast<const gradient_object*>(value);
    }
    return nullptr;
}

// `stops` belongs to the caller and the returned paint points into it, so it must outlive the
// paint and not be resized meanwhile. It is cleared first, so one vector can serve several calls
// in turn.
kernels::draw::paint resolve_gradient(const gradient_object& g, const pixel_format& format,
                                      bool premultiplied_colours,
                                      std::vector<kernels::draw::gradient_stop>& stops) {
    stops.clear();
    for (Py_ssize_t k = 0; k < g.count; ++k) {
        const values::rgba8 c = resolve_color(g.stops[k].color, format);
        const double alpha = c.a / 255.0;
        // Channels end up premultiplied either way. Colour (100, 50, 0, 128) has alpha 0.502:
        // taken as straight, red becomes 100 / 255 * 0.502 = 0.197; taken as already premultiplied
        // it is 0.392.
        const double scale = premultiplied_colours ? 1.0 / 255.0 : alpha / 255.0;
        kernels::draw::gradient_stop stop{g.stops[k].offset, {{0.0, 0.0, 0.0, 0.0}, alpha}};
        // Format positions index the channels: with red 2, green 1 and blue 0, red goes to channel
        // 2 and channel 3 stays 0. Alpha is kept apart, in its own member.
        stop.colour.channel[format.red] = c.r * scale;
        stop.colour.channel[format.green] = c.g * scale;
        stop.colour.channel[format.blue] = c.b * scale;
        stops.push_back(stop);
    }
    kernels::draw::paint p{};
    p.kind = g.kind;
    p.x0 = g.x0;
    p.y0 = g.y0;
    p.x1 = g.x1;
    p.y1 = g.y1;
    // Taken after the loop, since push_back may move the storage.
    p.stops = stops.data();
    p.count = static_cast<int>(stops.size());
    return p;
}

}  // namespace vestra::shapes::drawing
