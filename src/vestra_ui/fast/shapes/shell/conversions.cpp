#include "conversions.hpp"

#include <climits>

#include "owned_ref.hpp"
#include "recursion_guard.hpp"

namespace vestra::shapes {

namespace {

// Calls the type's `__int__` slot and vets what it returns; an exact int, or a strict
// subclass after a DeprecationWarning.
owned_ref int_from_slot(PyObject* object) {
    PyNumberMethods* number = Py_TYPE(object)->tp_as_number;
    if (number == nullptr || number->nb_int == nullptr) {
        PyErr_SetString(PyExc_TypeError, "an integer is required");
        return {};
    }
    // The slot may be Python code that calls the function again (recursion_guard.hpp).
    if (!enter_recursive_call()) return {};
    owned_ref result = owned_ref::steal(number->nb_int(object));
    leave_recursive_call();
    if (!result) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "an integer is required");
        return {};
    }
    if (PyLong_CheckExact(result.get())) return result;
    if (PyLong_Check(result.get())) {
        if (PyErr_WarnFormat(PyExc_DeprecationWarning, 1,
                             "__int__ returned non-int (type %.200s).  The ability to return an "
                             "instance of a strict subclass of int is deprecated, and may be "
                             "removed in a future version of Python.",
                             Py_TYPE(result.get())->tp_name) < 0) {
            return {};
        }
        return result;
    }
    PyErr_Format(PyExc_TypeError, "__int__ returned non-int (type %.200s)",
                 Py_TYPE(result.get())->tp_name);
    return {};
}

std::int32_t int_to_int32(PyObject* integer) {
    const long value = PyLong_AsLong(integer);
    if (value == -1 && PyErr_Occurred()) return -1;
    if (value < INT32_MIN || value > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return -1;
    }
    return static_cast<std::int32_t>(value);
}

std::uint8_t int_to_uint8(PyObject* integer) {
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(integer, &overflow);
    if (value == -1 && overflow == 0 && PyErr_Occurred()) return 255;
    if (overflow < 0 || (overflow == 0 && value < 0)) {
        PyErr_SetString(PyExc_OverflowError, "can't convert negative value to npy_uint8");
        return 255;
    }
    // Beyond the native unsigned long the interpreter's own overflow text applies.
    if (overflow > 0 && PyLong_AsUnsignedLong(integer) == static_cast<unsigned long>(-1) &&
        PyErr_Occurred()) {
        return 255;
    }
    if (overflow > 0 || value > 255) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to npy_uint8");
        return 255;
    }
    return static_cast<std::uint8_t>(value);
}

// The nearest single-precision value of a double, with overflow to infinity written out
// (a plain cast of an out-of-range double is undefined).
float narrow_to_float(double value) noexcept {
    // Doubles from half an ulp above FLT_MAX upward round to infinity.
    constexpr double overflow_bound = 0x1.ffffffp127;
    if (value >= overflow_bound) return __builtin_inff();
    if (value <= -overflow_bound) return -__builtin_inff();
    return static_cast<float>(value);
}

// PyFloat_AsDouble of an object that is no float: its `__float__` or `__index__` may be Python
// code that calls the function again (recursion_guard.hpp).
double double_from_slots(PyObject* object) {
    if (!enter_recursive_call()) return -1.0;
    const double value = PyFloat_AsDouble(object);
    leave_recursive_call();
    return value;
}

}  // namespace

std::int32_t to_int32(PyObject* object) {
    if (PyLong_Check(object)) return int_to_int32(object);
    owned_ref integer = int_from_slot(object);
    if (!integer) return -1;
    return int_to_int32(integer.get());
}

std::uint8_t to_uint8(PyObject* object) {
    if (PyLong_Check(object)) return int_to_uint8(object);
    owned_ref integer = int_from_slot(object);
    if (!integer) return 255;
    return int_to_uint8(integer.get());
}

float to_float(PyObject* object) {
    const double value =
        PyFloat_Check(object) ? PyFloat_AS_DOUBLE(object) : double_from_slots(object);
    if (value == -1.0 && PyErr_Occurred()) return -1.0f;
    return narrow_to_float(value);
}

}  // namespace vestra::shapes
