#include "values/size_value.hpp"

#include <cmath>

#include "shell/owned_ref.hpp"
#include "values/pygame_types.hpp"

namespace vestra::shapes::values {

namespace {

using vestra::shapes::owned_ref;

constexpr Py_ssize_t size_items = 2;

// An attribute of an imported module, kept for the life of the process (one interpreter per
// process uses these units). Null with an exception set when it cannot be had; tried again on the
// next call then.
PyObject* cached_attribute(PyObject** slot, const char* module, const char* name) {
    if (*slot == nullptr) {
        owned_ref imported = owned_ref::steal(PyImport_ImportModule(module));
        if (!imported) return nullptr;
        *slot = PyObject_GetAttrString(imported.get(), name);
    }
    return *slot;
}

// 1 when `value` is an instance of numbers.Integral (or numbers.Real), 0 when not, -1 with an
// exception set. For the number types that are neither int nor float: NumPy's scalars, Fraction
// and the like (Decimal is no Real, and is refused as before).
int is_integral(PyObject* value) {
    static PyObject* integral = nullptr;
    PyObject* abc = cached_attribute(&integral, "numbers", "Integral");
    return abc == nullptr ? -1 : PyObject_IsInstance(value, abc);
}

int is_real(PyObject* value) {
    static PyObject* real = nullptr;
    PyObject* abc = cached_attribute(&real, "numbers", "Real");
    return abc == nullptr ? -1 : PyObject_IsInstance(value, abc);
}

bool fill_integer(PyObject* integer, real_number* out) {
    out->integral = true;
    out->integer = PyLong_AsLongLongAndOverflow(integer, &out->overflow);
    return !(out->integer == -1 && PyErr_Occurred());
}

// read_real runs Python code (number hooks, ABC checks) that the interpreter may end the thread
// in at exit; the forced unwind then passes read_real's frame without running its epilogue, and
// under AddressSanitizer any guard zones left poisoned there are reported as an overflow by the
// sanitizer's own handling at the next cleanup up the stack. So read_real keeps no local or
// temporary in memory: the owning references are made in these helpers.
[[gnu::noinline]] bool refuse_number(PyObject* value, const char* name) {
    owned_ref type;
    PyErr_Format(PyExc_TypeError, "%s must be a number, got %s", name, type_name(value, type));
    return false;
}

bool refuse_item(const real_number& number) {
    PyErr_Format(PyExc_ValueError, "size items must be finite, from 0 to %d, got %R", int32_max,
                 number.object.get());
    return false;
}

bool read_size_item(PyObject* item, std::int32_t* out) {
    real_number number;
    if (!read_real(item, "size item", &number)) return false;
    const std::int64_t value = number.in_int32_range();
    if (value < 0) return refuse_item(number);
    *out = static_cast<std::int32_t>(value);
    return true;
}

bool wrong_count(const char* count) {
    PyErr_Format(PyExc_ValueError, "size must have 2 items (width, height), got %s", count);
    return false;
}

bool parse_items(PyObject* const* items, Py_ssize_t count, size_wh* out) {
    if (count != size_items) {
        char text[32];
        PyOS_snprintf(text, sizeof text, "%zd", count);
        return wrong_count(text);
    }
    return read_size_item(items[0], &out->w) && read_size_item(items[1], &out->h);
}

// Any other iterable: at most one item past the two that are right, so an endless one stops.
bool parse_iterable(PyObject* value, size_wh* out) {
    owned_ref iterator = owned_ref::steal(PyObject_GetIter(value));
    if (!iterator) return false;
    owned_ref items[size_items + 1];
    Py_ssize_t count = 0;
    while (count <= size_items) {
        items[count] = owned_ref::steal(PyIter_Next(iterator.get()));
        if (!items[count]) {
            if (PyErr_Occurred()) return false;
            break;
        }
        ++count;
    }
    if (count > size_items) return wrong_count("more than 2");
    PyObject* borrowed[size_items] = {items[0].get(), items[1].get()};
    return parse_items(borrowed, count, out);
}

bool exact_int_item(PyObject* item, std::int32_t* out) {
    if (!PyLong_CheckExact(item)) return false;
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(item, &overflow);
    if (overflow != 0 || value < 0 || value > int32_max) return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

[[gnu::noinline]] bool real_number::hold(PyObject* new_reference) {
    object = owned_ref::steal(new_reference);
    return new_reference != nullptr;
}

std::int64_t real_number::in_int32_range() const noexcept {
    if (integral) return overflow == 0 && integer >= 0 && integer <= int32_max ? integer : -1;
    if (!std::isfinite(floating) || floating < 0.0 || floating > int32_max) return -1;
    return static_cast<std::int64_t>(floating);  // in range: truncation toward zero is defined
}

bool read_real(PyObject* value, const char* name, real_number* out) {
    if (PyLong_CheckExact(value)) return out->hold(Py_NewRef(value)) && fill_integer(value, out);
    if (PyFloat_CheckExact(value)) {
        out->floating = PyFloat_AS_DOUBLE(value);
        return out->hold(Py_NewRef(value));
    }
    // bool is an int to Python but never a size, radius or width anyone meant.
    if (!PyBool_Check(value)) {
        const int integral = is_integral(value);
        if (integral < 0) return false;
        if (integral) {
            return out->hold(PyNumber_Long(value)) && fill_integer(out->object.get(), out);
        }
        const int real = is_real(value);
        if (real < 0) return false;
        if (real) {
            if (!out->hold(PyNumber_Float(value))) return false;
            out->floating = PyFloat_AS_DOUBLE(out->object.get());
            return true;
        }
    }
    return refuse_number(value, name);
}

bool parse_size(PyObject* value, size_wh* out, bool* reuse) {
    *reuse = false;
    const bool tuple_or_list = PyTuple_CheckExact(value) || PyList_CheckExact(value);
    // Two plain ints in range: read in place, as no code runs that could change a list.
    if (tuple_or_list && PySequence_Fast_GET_SIZE(value) == size_items &&
        exact_int_item(PySequence_Fast_GET_ITEM(value, 0), &out->w) &&
        exact_int_item(PySequence_Fast_GET_ITEM(value, 1), &out->h)) {
        *reuse = PyTuple_CheckExact(value);
        return true;
    }
    if (tuple_or_list) {
        // A list may change under a size item's conversion: hold its items while reading them.
        owned_ref items = owned_ref::steal(PySequence_Tuple(value));
        if (!items) return false;
        return parse_items(&PyTuple_GET_ITEM(items.get(), 0), PyTuple_GET_SIZE(items.get()), out);
    }
    // pygame is imported by the callers before any size is read: this imports nothing new.
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return false;
    if (is_pygame_rect(*types, value)) {
        owned_ref size = owned_ref::steal(PyObject_GetAttrString(value, "size"));
        return size && parse_iterable(size.get(), out);
    }
    if (PyUnicode_Check(value) || PyBytes_Check(value) || Py_TYPE(value)->tp_iter == nullptr) {
        owned_ref type;
        PyErr_Format(PyExc_TypeError, "size must be a (width, height) pair, got %s",
                     type_name(value, type));
        return false;
    }
    return parse_iterable(value, out);
}

}  // namespace vestra::shapes::values
