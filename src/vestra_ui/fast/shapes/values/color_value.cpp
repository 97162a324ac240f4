#include "color_value.hpp"

#include "pygame_types.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

namespace {

// One more than the most channels a colour has: reading this many tells "too many" apart.
constexpr Py_ssize_t items_read = 5;

bool not_a_colour(PyObject* value) {
    owned_ref name;
    PyErr_Format(PyExc_TypeError,
                 "color must be a pygame.Color, a colour name or 3 or 4 channel values, got %s",
                 type_name(value, name));
    return false;
}

// numbers.Integral, looked up once and kept (see pygame_value_types for why plain storage).
PyObject* integral_type() {
    static PyObject* integral = nullptr;
    if (integral != nullptr) return integral;
    owned_ref numbers = owned_ref::steal(PyImport_ImportModule("numbers"));
    if (!numbers) return nullptr;
    PyObject* found = PyObject_GetAttrString(numbers.get(), "Integral");
    if (found == nullptr) return nullptr;
    if (integral == nullptr) {
        integral = found;
    } else {
        Py_DECREF(found);
    }
    return integral;
}

// One channel: an integer (bool is not one) from 0 to 255.
bool read_channel(PyObject* item, std::uint8_t* out) {
    owned_ref integer;
    if (PyBool_Check(item)) {
        owned_ref name;
        PyErr_Format(PyExc_TypeError, "color channels must be integers, got %s",
                     type_name(item, name));
        return false;
    }
    if (PyLong_Check(item)) {
        integer = owned_ref::borrow(item);
    } else {
        PyObject* integral = integral_type();
        if (integral == nullptr) return false;
        const int is_integral = PyObject_IsInstance(item, integral);
        if (is_integral < 0) return false;
        if (is_integral == 0) {
            owned_ref name;
            PyErr_Format(PyExc_TypeError, "color channels must be integers, got %s",
                         type_name(item, name));
            return false;
        }
        integer = owned_ref::steal(PyNumber_Long(item));
        if (!integer) return false;
    }
    int overflow = 0;
    const long channel = PyLong_AsLongAndOverflow(integer.get(), &overflow);
    if (channel == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || channel < 0 || channel > 255) {
        PyErr_Format(PyExc_ValueError, "color channels must be from 0 to 255, got %S",
                     integer.get());
        return false;
    }
    *out = static_cast<std::uint8_t>(channel);
    return true;
}

// The first items of `value` (up to items_read) as strong references, and how many it holds:
// the exact count where it is known, else items_read for "more than 4".
bool collect_items(PyObject* value, owned_ref (&items)[items_read], Py_ssize_t* count,
                   bool* count_known) {
    *count_known = true;
    if (PyTuple_Check(value) || PyList_Check(value)) {
        *count = PySequence_Fast_GET_SIZE(value);
        const Py_ssize_t n = *count < items_read ? *count : items_read;
        // Strong references: converting one item may run code that changes the list.
        for (Py_ssize_t i = 0; i < n; ++i) {
            items[i] = owned_ref::borrow(PySequence_Fast_GET_ITEM(value, i));
        }
        return true;
    }
    owned_ref iterator = owned_ref::steal(PyObject_GetIter(value));
    if (!iterator) return false;
    Py_ssize_t n = 0;
    while (n < items_read) {
        owned_ref item = owned_ref::steal(PyIter_Next(iterator.get()));
        if (!item) {
            if (PyErr_Occurred()) return false;
            break;
        }
        items[n++] = std::move(item);
    }
    *count = n;
    if (n == items_read) {
        // A sized container can still give its length; an iterator may be endless.
        const Py_ssize_t size = PyObject_Size(value);
        if (size >= 0) {
            *count = size;
        } else {
            PyErr_Clear();
            *count_known = false;
        }
    }
    return true;
}

bool read_channels(PyObject* value, rgba8* out) {
    owned_ref items[items_read];
    Py_ssize_t count = 0;
    bool count_known = true;
    if (!collect_items(value, items, &count, &count_known)) return false;
    if (!count_known) {
        PyErr_SetString(PyExc_ValueError, "color must have 3 or 4 channels, got more than 4");
        return false;
    }
    if (count != 3 && count != 4) {
        PyErr_Format(PyExc_ValueError, "color must have 3 or 4 channels, got %zd", count);
        return false;
    }
    std::uint8_t channels[4] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!read_channel(items[i].get(), &channels[i])) return false;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// A pygame.Color of 3 or 4 channels, read by index: iterating one costs as much as drawing a small
// shape. Its items are always ints from 0 to 255. Any other length (`set_length`) goes the general
// way, which gives the message.
bool read_pygame_color(PyObject* value, rgba8* out, bool* done) {
    *done = false;
    const Py_ssize_t count = PySequence_Size(value);
    if (count != 3 && count != 4) {
        PyErr_Clear();
        return true;
    }
    std::uint8_t channels[4] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < count; ++i) {
        owned_ref item = owned_ref::steal(PySequence_GetItem(value, i));
        if (!item || !read_channel(item.get(), &channels[i])) return false;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    *done = true;
    return true;
}

bool color_from_name(PyObject* name, rgba8* out) {
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    owned_ref color = owned_ref::steal(PyObject_CallOneArg(types->color, name));
    if (!color) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError)) return false;
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "color name %R is not known to pygame", name);
        return false;
    }
    bool done = false;
    if (!read_pygame_color(color.get(), out, &done)) return false;
    return done || read_channels(color.get(), out);
}

}  // namespace

bool parse_color(PyObject* value, rgba8* out) {
    if (PyUnicode_Check(value)) return color_from_name(value, out);
    // What Python calls iterable: a type with __iter__ (bytes iterate, but are no colour).
    if (PyBytes_Check(value) || Py_TYPE(value)->tp_iter == nullptr) return not_a_colour(value);
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    if (Py_TYPE(value) == reinterpret_cast<PyTypeObject*>(types->color)) {
        bool done = false;
        if (!read_pygame_color(value, out, &done)) return false;
        if (done) return true;
    }
    return read_channels(value, out);
}

}  // namespace vestra::shapes::values
