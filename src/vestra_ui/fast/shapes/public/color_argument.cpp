/*
 * Turns a Python colour value into four bytes, or fails with a Python exception set. An exact
 * tuple of plain ints in range is read at once and marked reusable. A string is first passed to
 * the colour type, and the object that returns is then read like any other value. Tuples and lists
 * are copied to a tuple and other iterables to a small array, and both end in the same channel
 * reader. The result is written only after all its channels have been read, so a failure leaves it
 * untouched.
 */
#include "public/color_argument.hpp"

#include "shell/owned_ref.hpp"

namespace vestra::shapes::public_api {

namespace {

constexpr Py_ssize_t most_channels = 4;

const char* type_name(PyObject* value) { return Py_TYPE(value)->tp_name; }

// Gives 1, 0 or -1 with an exception set. The class is looked up once and its reference kept, so
// later calls skip the import; a failed lookup leaves the cache null and is tried again.
int is_integral(PyObject* value) {
    static PyObject* integral = nullptr;
    if (integral == nullptr) {
        owned_ref numbers = owned_ref::steal(PyImport_ImportModule("numbers"));
        if (!numbers) return -1;
        integral = PyObject_GetAttrString(numbers.get(), "Integral");
        if (integral == nullptr) return -1;
    }
    return PyObject_IsInstance(value, integral);
}

bool read_channel(PyObject* item, std::uint8_t* out) {
    owned_ref integer;
    if (PyLong_CheckExact(item)) {
        integer = owned_ref::borrow(item);
    } else {
        // bool is a subclass of int and would pass the Integral test, so True is ruled out first
        // instead of being read as channel 1.
        const int integral = PyBool_Check(item) ? 0 : is_integral(item);
        if (integral < 0) return false;
        if (!integral) {
            PyErr_Format(PyExc_TypeError, "color channels must be integers, got %s", type_name(item));
            return false;
        }
        integer = owned_ref::steal(PyNumber_Long(item));
        if (!integer) return false;
    }
    int overflow = 0;
    // An int too large for long long gives -1 with overflow set and no exception, so it passes the
    // next line and gets the same ValueError as 300 does.
    const long long channel = PyLong_AsLongLongAndOverflow(integer.get(), &overflow);
    if (channel == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || channel < 0 || channel > 255) {
        PyErr_Format(PyExc_ValueError, "color channels must be from 0 to 255, got %S", integer.get());
        return false;
    }
    *out = static_cast<std::uint8_t>(channel);
    return true;
}

bool parse_channels(PyObject* const* items, Py_ssize_t count, rgba8* out) {
    if (count != 3 && count != 4) {
        PyErr_Format(PyExc_ValueError, "color must have 3 or 4 channels, got %zd", count);
        return false;
    }
    // Alpha starts opaque and is replaced only by a fourth item: (10, 20, 30) gives 10, 20, 30,
    // 255.
    std::uint8_t channels[most_channels] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!read_channel(items[i], &channels[i])) return false;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Any other iterable: at most one item past the four that can be right.
bool parse_iterable(PyObject* value, rgba8* out) {
    owned_ref iterator = owned_ref::steal(PyObject_GetIter(value));
    if (!iterator) return false;
    // One slot more than the channels allowed: a fifth item brings count to 5, which ends the loop
    // and is refused without asking for a sixth.
    owned_ref items[most_channels + 1];
    Py_ssize_t count = 0;
    while (count <= most_channels) {
        items[count] = owned_ref::steal(PyIter_Next(iterator.get()));
        // A null item means either the end or an error raised by the iterator; only the pending
        // exception tells them apart.
        if (!items[count]) {
            if (PyErr_Occurred()) return false;
            break;
        }
        ++count;
    }
    if (count > most_channels) {
        PyErr_SetString(PyExc_ValueError, "color must have 3 or 4 channels, got more than 4");
        return false;
    }
    PyObject* borrowed[most_channels];
    for (Py_ssize_t i = 0; i < count; ++i) borrowed[i] = items[i].get();
    return parse_channels(borrowed, count, out);
}

// Quick path without conversions. False means only that the tuple is not in this form, and no
// exception is left set: (300, 0, 0) fails here, then parse_channels reports it.
bool exact_channels(PyObject* tuple, rgba8* out) {
    const Py_ssize_t count = PyTuple_GET_SIZE(tuple);
    if (count != 3 && count != 4) return false;
    std::uint8_t channels[most_channels] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PyTuple_GET_ITEM(tuple, i);
        if (!PyLong_CheckExact(item)) return false;
        const long value = PyLong_AsLong(item);
        if (value < 0 || value > 255) {  // also an overflow (-1)
            PyErr_Clear();
            return false;
        }
        channels[i] = static_cast<std::uint8_t>(value);
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

}  // namespace

bool parse_color(PyObject* value, PyObject* color_type, rgba8* out, bool* reuse) {
    *reuse = false;
    if (PyTuple_CheckExact(value) && exact_channels(value, out)) {
        *reuse = true;
        return true;
    }
    owned_ref named;
    if (PyUnicode_Check(value)) {
        named = owned_ref::steal(PyObject_CallOneArg(color_type, value));
        if (!named) {
            // Only a ValueError is reworded as an unknown name; other exceptions from the call
            // pass through unchanged.
            if (PyErr_ExceptionMatches(PyExc_ValueError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_ValueError, "color name %R is not known to pygame", value);
            }
            return false;
        }
        // The borrowed pointer stays valid because `named` owns the object until the function
        // returns.
        value = named.get();
    }
    if (PyTuple_CheckExact(value) || PyList_CheckExact(value)) {
        // A list may change under a channel's conversion: hold its items while reading them.
        owned_ref items = owned_ref::steal(PySequence_Tuple(value));
        if (!items) return false;
        return parse_channels(&PyTuple_GET_ITEM(items.get(), 0), PyTuple_GET_SIZE(items.get()), out);
    }
    // Bytes are refused by type because iterating them yields ints: b"abc" would otherwise read as
    // 97, 98, 99. Types without tp_iter are refused too, even those PyObject_GetIter could walk
    // through __getitem__.
    if (PyBytes_Check(value) || PyUnicode_Check(value) || Py_TYPE(value)->tp_iter == nullptr) {
        PyErr_Format(PyExc_TypeError,
                     "color must be a pygame.Color, a colour name or 3 or 4 channel values, got %s",
                     type_name(value));
        return false;
    }
    return parse_iterable(value, out);
}

}  // namespace vestra::shapes::public_api
