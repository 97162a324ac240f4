#include "rect_value.hpp"

#include <cmath>

#include "pygame_types.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

namespace {

bool not_a_rect(PyObject* value, const char* argument) {
    owned_ref holder;
    PyErr_Format(PyExc_TypeError,
                 "%s must be a Rect, an FRect or (x, y, w, h) numbers, got %s", argument,
                 type_name(value, holder));
    return false;
}

bool is_number(PyObject* value) {
    if (PyFloat_Check(value) || PyLong_Check(value)) return true;
    if (PyUnicode_Check(value) || PyBytes_Check(value) || PyByteArray_Check(value)) return false;
    PyNumberMethods* number = Py_TYPE(value)->tp_as_number;
    return number != nullptr && (number->nb_float != nullptr || number->nb_index != nullptr);
}

// Item `index` of a sequence as a strong reference (tuples and lists without a call).
owned_ref item_of(PyObject* sequence, Py_ssize_t index) {
    if (PyTuple_Check(sequence) || PyList_Check(sequence)) {
        return owned_ref::borrow(PySequence_Fast_GET_ITEM(sequence, index));
    }
    return owned_ref::steal(PySequence_GetItem(sequence, index));
}

// The length of a sequence that may be a rect or a pair; -1 for anything else (no error set).
Py_ssize_t sequence_length(PyObject* value) {
    if (PyTuple_Check(value) || PyList_Check(value)) return PySequence_Fast_GET_SIZE(value);
    if (PyUnicode_Check(value) || PyBytes_Check(value) || PyDict_Check(value) ||
        !PySequence_Check(value)) {
        return -1;
    }
    const Py_ssize_t size = PySequence_Size(value);
    if (size < 0) PyErr_Clear();
    return size;
}

// parse_real with `suffix` after the argument's name in its messages (formatted only then).
bool read_named_real(PyObject* value, const char* argument, const char* suffix, double* out) {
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
    if (!is_number(value)) {
        owned_ref holder;
        PyErr_Format(PyExc_TypeError, "%s%s must be a number, got %s", argument, suffix,
                     type_name(value, holder));
        return false;
    }
    const double number = PyFloat_AsDouble(value);
    if (number == -1.0 && PyErr_Occurred()) {
        // An int past the double range: not a place anything could be drawn at.
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "%s%s must be finite, got %R", argument, suffix, value);
        return false;
    }
    if (!std::isfinite(number)) {
        PyErr_Format(PyExc_ValueError, "%s%s must be finite, got %R", argument, suffix, value);
        return false;
    }
    *out = number;
    return true;
}

// One number of a rect, named "<argument> item" in messages.
bool read_item(PyObject* item, const char* argument, double* out) {
    return read_named_real(item, argument, " item", out);
}

// A pair of numbers into out[0], out[1]; false with an error set.
bool read_pair(PyObject* pair, const char* argument, double* out) {
    if (sequence_length(pair) != 2) {
        owned_ref holder;
        PyErr_Format(PyExc_TypeError, "%s must be (x, y, w, h) or ((x, y), (w, h)), got a %s item",
                     argument, type_name(pair, holder));
        return false;
    }
    for (Py_ssize_t i = 0; i < 2; ++i) {
        owned_ref item = item_of(pair, i);
        if (!item || !read_item(item.get(), argument, &out[i])) return false;
    }
    return true;
}

// (x, y, w, h) or ((x, y), (w, h)); `handled` false when `value` is neither shape of sequence.
bool read_sequence(PyObject* value, Py_ssize_t length, const char* argument, rect_f* out) {
    double numbers[4];
    if (length == 4) {
        for (Py_ssize_t i = 0; i < 4; ++i) {
            owned_ref item = item_of(value, i);
            if (!item || !read_item(item.get(), argument, &numbers[i])) return false;
        }
    } else {
        for (Py_ssize_t i = 0; i < 2; ++i) {
            owned_ref item = item_of(value, i);
            if (!item || !read_pair(item.get(), argument, &numbers[2 * i])) return false;
        }
    }
    *out = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

}  // namespace

bool parse_real(PyObject* value, const char* argument, double* out) {
    return read_named_real(value, argument, "", out);
}

bool parse_rect(PyObject* value, const char* argument, rect_f* out) {
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    if (is_pygame_rect(*types, value)) return read_sequence(value, 4, argument, out);

    Py_ssize_t length = sequence_length(value);
    if (length == 4 || length == 2) return read_sequence(value, length, argument, out);
    if (length >= 0) {
        PyErr_Format(PyExc_ValueError,
                     "%s must have 4 items (x, y, w, h) or 2 pairs ((x, y), (w, h)), got %zd",
                     argument, length);
        return false;
    }

    // As pygame: an object whose `rect` attribute, or what its `rect` method returns, is a rect.
    PyObject* found = nullptr;
    if (PyObject_GetOptionalAttrString(value, "rect", &found) < 0) return false;
    if (found == nullptr) return not_a_rect(value, argument);
    owned_ref attribute = owned_ref::steal(found);
    if (PyCallable_Check(attribute.get())) {
        attribute = owned_ref::steal(PyObject_CallNoArgs(attribute.get()));
        if (!attribute) return false;
    }
    PyObject* inner = attribute.get();
    if (is_pygame_rect(*types, inner)) return read_sequence(inner, 4, argument, out);
    length = sequence_length(inner);
    if (length == 4 || length == 2) return read_sequence(inner, length, argument, out);
    return not_a_rect(value, argument);
}

}  // namespace vestra::shapes::values
