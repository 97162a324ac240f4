#include "rect_value.hpp"

#include <cmath>

#include "pygame_types.hpp"
#include "replaced_error.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

namespace {

enum class number_status { ok, not_a_number, not_finite, too_large, failed };

// An int as a double; too_large past the double range.
number_status from_int(PyObject* integer, double* out) {
    const double number = PyLong_AsDouble(integer);
    if (number == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return number_status::failed;
        PyErr_Clear();
        return number_status::too_large;
    }
    *out = number;
    return number_status::ok;
}

// pygame's numbers: an int, a float, or an object with __index__ (no __float__ alone, so no
// Fraction, Decimal or NumPy float32). `failed` leaves the error of __index__ pending.
number_status read_number(PyObject* value, double* out) {
    if (PyFloat_Check(value)) {
        const double number = PyFloat_AS_DOUBLE(value);
        if (!std::isfinite(number)) return number_status::not_finite;
        *out = number;
        return number_status::ok;
    }
    if (PyLong_Check(value)) return from_int(value, out);
    PyNumberMethods* methods = Py_TYPE(value)->tp_as_number;
    if (methods == nullptr || methods->nb_index == nullptr) return number_status::not_a_number;
    owned_ref integer = owned_ref::steal(PyNumber_Index(value));
    if (!integer) return number_status::failed;
    return from_int(integer.get(), out);
}

// The message for a number refused; `suffix` follows the argument's name ("" or " item").
bool refuse_number(number_status status, PyObject* value, const char* argument,
                   const char* suffix, PyObject* too_large_type) {
    owned_ref holder;
    switch (status) {
        case number_status::not_a_number:
            PyErr_Format(PyExc_TypeError, "%s%s must be a number, got %s", argument, suffix,
                         type_name(value, holder));
            return false;
        case number_status::not_finite:
            PyErr_Format(PyExc_ValueError, "%s%s must be finite, got %R", argument, suffix, value);
            return false;
        case number_status::too_large:
            PyErr_Format(too_large_type, "%s%s is too large, got %R", argument, suffix, value);
            return false;
        case number_status::ok:
        case number_status::failed:
            break;
    }
    return false;
}

// One number of a rect: whatever goes wrong is a TypeError, as pygame gives.
bool read_item(PyObject* item, const char* argument, double* out) {
    const number_status status = read_number(item, out);
    if (status == number_status::ok) return true;
    if (status == number_status::failed) {
        replaced_error error;
        owned_ref holder;
        return error.replace(PyExc_TypeError, "%s item (a %s) could not be read as a number",
                             argument, type_name(item, holder));
    }
    return refuse_number(status, item, argument, " item", PyExc_TypeError);
}

bool not_a_rect(PyObject* value, const char* argument) {
    owned_ref holder;
    PyErr_Format(PyExc_TypeError,
                 "%s must be a Rect, an FRect or (x, y, w, h) numbers, got %s", argument,
                 type_name(value, holder));
    return false;
}

bool unreadable(PyObject* value, const char* argument) {
    replaced_error error;
    owned_ref holder;
    return error.replace(PyExc_TypeError, "%s (a %s) could not be read as a rect", argument,
                         type_name(value, holder));
}

// pygame's test for a sequence (indexing, and not a dict), but no str: its items are no numbers.
bool is_sequence(PyObject* value) {
    return PySequence_Check(value) && !PyUnicode_Check(value);
}

// The length of a sequence; -1 with an error set when it cannot be had.
Py_ssize_t length_of(PyObject* sequence) {
    if (PyTuple_Check(sequence) || PyList_Check(sequence)) return PySequence_Fast_GET_SIZE(sequence);
    return PySequence_Size(sequence);
}

// Item `index` of a sequence as a strong reference (tuples and lists without a call).
owned_ref item_of(PyObject* sequence, Py_ssize_t index) {
    if (PyTuple_Check(sequence) || PyList_Check(sequence)) {
        return owned_ref::borrow(PySequence_Fast_GET_ITEM(sequence, index));
    }
    return owned_ref::steal(PySequence_GetItem(sequence, index));
}

// `count` numbers of a sequence known to hold that many, into out[0 .. count).
bool read_items(PyObject* sequence, Py_ssize_t count, const char* argument, double* out) {
    // A tuple's items cannot change while one is converted, and the caller keeps the tuple:
    // they are read borrowed.
    if (PyTuple_Check(sequence)) {
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (!read_item(PyTuple_GET_ITEM(sequence, i), argument, &out[i])) return false;
        }
        return true;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        owned_ref item = item_of(sequence, i);
        if (!item) return unreadable(sequence, argument);
        if (!read_item(item.get(), argument, &out[i])) return false;
    }
    return true;
}

// A pair of numbers into out[0], out[1].
bool read_pair(PyObject* pair, const char* argument, double* out) {
    if (!is_sequence(pair)) {
        owned_ref holder;
        PyErr_Format(PyExc_TypeError, "%s must be (x, y, w, h) or ((x, y), (w, h)), got an item of type %s",
                     argument, type_name(pair, holder));
        return false;
    }
    const Py_ssize_t length = length_of(pair);
    if (length < 0) return unreadable(pair, argument);
    if (length != 2) {
        PyErr_Format(PyExc_TypeError,
                     "%s must be (x, y, w, h) or ((x, y), (w, h)), got an item of %zd items",
                     argument, length);
        return false;
    }
    return read_items(pair, 2, argument, out);
}

bool read_rect(PyObject* value, PyObject* outermost, const char* argument, int depth, rect_f* out);

// A sequence: 4 numbers, 2 pairs, or (for a tuple) 1 item that is itself a rect.
bool read_sequence(PyObject* value, PyObject* outermost, const char* argument, int depth,
                   rect_f* out) {
    const Py_ssize_t length = length_of(value);
    if (length < 0) return unreadable(value, argument);
    double numbers[4];
    if (length == 4) {
        if (!read_items(value, 4, argument, numbers)) return false;
    } else if (length == 2) {
        for (Py_ssize_t i = 0; i < 2; ++i) {
            owned_ref item = item_of(value, i);
            if (!item) return unreadable(value, argument);
            if (!read_pair(item.get(), argument, &numbers[2 * i])) return false;
        }
    } else if (length == 1 && PyTuple_Check(value)) {
        return read_rect(PyTuple_GET_ITEM(value, 0), outermost, argument, depth + 1, out);
    } else {
        PyErr_Format(PyExc_TypeError,
                     "%s must have 4 items (x, y, w, h) or 2 pairs ((x, y), (w, h)), got %zd",
                     argument, length);
        return false;
    }
    *out = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

// `outermost` is what the caller passed, which the messages name.
bool read_rect(PyObject* value, PyObject* outermost, const char* argument, int depth, rect_f* out) {
    if (depth > most_rect_nesting) {
        owned_ref holder;
        PyErr_Format(PyExc_TypeError,
                     "%s (a %s) nests rect attributes or 1-item tuples more than %d deep",
                     argument, type_name(outermost, holder), most_rect_nesting);
        return false;
    }
    // The common cases first: a plain tuple or list is a sequence and no Rect.
    if (PyTuple_CheckExact(value) || PyList_CheckExact(value)) {
        return read_sequence(value, outermost, argument, depth, out);
    }
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    if (is_pygame_rect(*types, value)) {
        double numbers[4];
        if (!read_items(value, 4, argument, numbers)) return false;
        *out = {numbers[0], numbers[1], numbers[2], numbers[3]};
        return true;
    }
    if (is_sequence(value)) return read_sequence(value, outermost, argument, depth, out);
    if (PyUnicode_Check(value)) return not_a_rect(outermost, argument);

    // As pygame: an object whose `rect` attribute, or what its `rect` method returns, is a rect.
    PyObject* found = nullptr;
    if (PyObject_GetOptionalAttrString(value, "rect", &found) < 0) return unreadable(value, argument);
    if (found == nullptr) return not_a_rect(outermost, argument);
    owned_ref attribute = owned_ref::steal(found);
    if (PyCallable_Check(attribute.get())) {
        attribute = owned_ref::steal(PyObject_CallNoArgs(attribute.get()));
        if (!attribute) return unreadable(value, argument);
    }
    return read_rect(attribute.get(), outermost, argument, depth + 1, out);
}

}  // namespace

bool parse_real(PyObject* value, const char* argument, double* out) {
    // The common cases without a call: a plain float, a small int.
    if (PyFloat_CheckExact(value)) {
        const double number = PyFloat_AS_DOUBLE(value);
        if (std::isfinite(number)) {
            *out = number;
            return true;
        }
    } else if (PyLong_CheckExact(value)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow == 0 && !(number == -1 && PyErr_Occurred())) {
            *out = static_cast<double>(number);
            return true;
        }
        PyErr_Clear();
    }
    const number_status status = read_number(value, out);
    if (status == number_status::ok) return true;
    if (status == number_status::failed) return false;
    return refuse_number(status, value, argument, "", PyExc_OverflowError);
}

bool parse_rect(PyObject* value, const char* argument, rect_f* out) {
    return read_rect(value, value, argument, 0, out);
}

}  // namespace vestra::shapes::values
