#include "color_value.hpp"

#include "pygame_types.hpp"
#include "replaced_error.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

namespace {

constexpr Py_ssize_t most_channels = 4;

bool not_a_colour(PyObject* value) {
    owned_ref name;
    PyErr_Format(PyExc_TypeError,
                 "color must be a pygame.Color, a colour name or 3 or 4 channel values, got %s",
                 type_name(value, name));
    return false;
}

bool channel_out_of_range(PyObject* shown) {
    PyErr_Format(PyExc_ValueError, "color channels must be from 0 to 255, got %R", shown);
    return false;
}

// An int's value as a channel; `shown` is what the message shows (the caller's number).
bool channel_from_int(PyObject* integer, PyObject* shown, std::uint8_t* out) {
    int overflow = 0;
    const long channel = PyLong_AsLongAndOverflow(integer, &overflow);
    if (channel == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || channel < 0 || channel > 255) return channel_out_of_range(shown);
    *out = static_cast<std::uint8_t>(channel);
    return true;
}

// One channel, as int() reads a number, then from 0 to 255.
bool read_channel(PyObject* item, std::uint8_t* out) {
    if (PyLong_Check(item)) return channel_from_int(item, item, out);
    if (PyFloat_Check(item)) {
        // int() truncates toward zero: (-1, 256) are the floats that give 0..255 (NaN is none).
        const double value = PyFloat_AS_DOUBLE(item);
        if (!(value > -1.0 && value < 256.0)) return channel_out_of_range(item);
        *out = static_cast<std::uint8_t>(static_cast<int>(value));
        return true;
    }
    if (!PyNumber_Check(item)) {
        owned_ref name;
        PyErr_Format(PyExc_ValueError, "color channels must be numbers, got %s",
                     type_name(item, name));
        return false;
    }
    owned_ref integer = owned_ref::steal(PyNumber_Long(item));
    if (!integer) {
        replaced_error error;
        owned_ref name;
        return error.replace(PyExc_ValueError, "color channel of type %s could not be read as an int",
                             type_name(item, name));
    }
    return channel_from_int(integer.get(), item, out);
}

bool wrong_count(Py_ssize_t count) {
    PyErr_Format(PyExc_ValueError, "color must have 3 or 4 channels, got %zd", count);
    return false;
}

bool unreadable(PyObject* value) {
    replaced_error error;
    owned_ref name;
    return error.replace(PyExc_ValueError, "color (a %s) could not be read as a sequence of channels",
                         type_name(value, name));
}

// A sequence of 3 or 4 channels. Every item is taken (as a strong reference) before any is
// converted: converting one may run code that changes the sequence. A tuple's items cannot
// change, and the caller keeps the tuple: they are read borrowed.
bool read_channels(PyObject* value, rgba8* out) {
    const bool fast = PyTuple_Check(value) || PyList_Check(value);
    const Py_ssize_t count = fast ? PySequence_Fast_GET_SIZE(value) : PySequence_Size(value);
    if (count < 0) return unreadable(value);
    if (count != 3 && count != 4) return wrong_count(count);
    if (PyTuple_Check(value)) {
        std::uint8_t channels[most_channels] = {0, 0, 0, 255};
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (!read_channel(PyTuple_GET_ITEM(value, i), &channels[i])) return false;
        }
        *out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }
    owned_ref items[most_channels];
    for (Py_ssize_t i = 0; i < count; ++i) {
        items[i] = fast ? owned_ref::borrow(PySequence_Fast_GET_ITEM(value, i))
                        : owned_ref::steal(PySequence_GetItem(value, i));
        if (!items[i]) return unreadable(value);
    }
    std::uint8_t channels[most_channels] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!read_channel(items[i].get(), &channels[i])) return false;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// A pygame.Color: its four channels are ints from 0 to 255. One of length 4 is read by index
// (iterating one costs as much as drawing a small shape); a shortened one (`set_length`) still
// paints all four, as pygame does, so those are read by name.
bool read_pygame_color(PyObject* color, rgba8* out) {
    static const char* const names[most_channels] = {"r", "g", "b", "a"};
    const bool indexed = PySequence_Size(color) == most_channels;
    if (!indexed && PyErr_Occurred()) return false;
    std::uint8_t channels[most_channels];
    for (Py_ssize_t i = 0; i < most_channels; ++i) {
        owned_ref item = owned_ref::steal(indexed ? PySequence_GetItem(color, i)
                                                  : PyObject_GetAttrString(color, names[i]));
        if (!item || !read_channel(item.get(), &channels[i])) return false;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

bool color_from_name(const pygame_types& types, PyObject* name, rgba8* out) {
    owned_ref color = owned_ref::steal(PyObject_CallOneArg(types.color, name));
    if (!color) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError)) return false;
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "color name %R is not known to pygame", name);
        return false;
    }
    return read_pygame_color(color.get(), out);
}

}  // namespace

bool parse_color(PyObject* value, rgba8* out) {
    // The common case first: a plain tuple is neither a name nor a Color.
    if (PyTuple_CheckExact(value)) return read_channels(value, out);
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    if (PyUnicode_Check(value)) return color_from_name(*types, value, out);
    if (PyObject_TypeCheck(value, reinterpret_cast<PyTypeObject*>(types->color))) {
        return read_pygame_color(value, out);
    }
    // pygame's test for a sequence: indexing, and not a dict.
    if (!PySequence_Check(value)) return not_a_colour(value);
    return read_channels(value, out);
}

bool parse_packed_color(PyObject* integer, rgba8* out) {
    int overflow = 0;
    const long long packed = PyLong_AsLongLongAndOverflow(integer, &overflow);
    if (packed == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || packed < 0 || packed > 0xFFFFFFFFLL) {
        PyErr_Format(PyExc_ValueError,
                     "color as an int must be from 0 to 0xFFFFFFFF (0xRRGGBBAA), got %S", integer);
        return false;
    }
    const auto word = static_cast<std::uint32_t>(packed);
    *out = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    return true;
}

}  // namespace vestra::shapes::values
