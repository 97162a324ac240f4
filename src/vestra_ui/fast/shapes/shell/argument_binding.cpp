/*
 * Matches the arguments of a vectorcall to a fixed parameter list, leaving one object per
 * parameter in an array the caller supplies. bind_arguments places the positional values first,
 * hands each keyword to bind_keyword, which finds its slot by name, and last looks for slots still
 * empty. The array must therefore arrive with p.count empty entries. On failure some slots may
 * already be filled.
 */
#include "argument_binding.hpp"

#include <cstring>

namespace vestra::shapes {

namespace {

void count_error(const parameter_list& p, Py_ssize_t given) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 p.function_name, "exactly", p.count, p.count == 1 ? "" : "s", given);
}

// Needs exact str objects on both sides, so that hashing and comparing run no Python code. A
// differing kind settles the matter because equal strings are stored at the same character width.
bool same_exact_string(PyObject* a, PyObject* b) {
    if (PyObject_Hash(a) != PyObject_Hash(b)) return false;
    if (PyUnicode_GET_LENGTH(a) != PyUnicode_GET_LENGTH(b)) return false;
    if (PyUnicode_KIND(a) != PyUnicode_KIND(b)) return false;
    return std::memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b),
                       static_cast<std::size_t>(PyUnicode_GET_LENGTH(a)) * PyUnicode_KIND(a)) == 0;
}

// Index in [first, last) of the parameter whose name equals `keyword`; last when none
// matches; -1 with an exception set when a comparison raised.
Py_ssize_t find_parameter(const parameter_list& p, PyObject* keyword, bool exact,
                          Py_ssize_t first, Py_ssize_t last) {
    for (Py_ssize_t i = first; i < last; ++i) {
        if (exact) {
            if (same_exact_string(p.names[i], keyword)) return i;
            continue;
        }
        // A str subclass can bring its own `__eq__`, which may raise, hence the three-way result.
        const int equal = PyObject_RichCompareBool(p.names[i], keyword, Py_EQ);
        if (equal < 0) return -1;
        if (equal) return i;
    }
    return last;
}

int bind_keyword(const parameter_list& p, Py_ssize_t nargs, PyObject* keyword, PyObject* value,
                 owned_ref* values) {
    // Names written in Python source are interned, as are the parameter names: identity first.
    for (Py_ssize_t i = nargs; i < p.count; ++i) {
        if (p.names[i] == keyword) {
            values[i] = owned_ref::borrow(value);
            return 0;
        }
    }
    if (!PyUnicode_Check(keyword)) {
        PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", p.function_name);
        return -1;
    }
    const bool exact = PyUnicode_CheckExact(keyword);
    Py_ssize_t found = find_parameter(p, keyword, exact, nargs, p.count);
    if (found < 0) return -1;
    if (found < p.count) {
        values[found] = owned_ref::borrow(value);
        return 0;
    }
    // No free parameter matched, so this second search only picks the error: for parameters (a, b)
    // called with (1, a=2), nargs is 1 and `a` turns up at index 0.
    found = find_parameter(p, keyword, exact, 0, nargs);
    if (found < 0) return -1;
    if (found < nargs) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                     p.function_name, keyword);
        return -1;
    }
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", p.function_name,
                 keyword);
    return -1;
}

}  // namespace

int bind_arguments(const parameter_list& p, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, owned_ref* values) {
    const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    if (keyword_count == 0) {
        if (nargs != p.count) {
            count_error(p, nargs);
            return -1;
        }
        for (Py_ssize_t i = 0; i < nargs; ++i) values[i] = owned_ref::borrow(args[i]);
        return 0;
    }
    // Keeps the copy below within values. When nargs equals p.count the call goes on, and
    // bind_keyword reports the surplus keyword by name.
    if (nargs > p.count) {
        count_error(p, nargs);
        return -1;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) values[i] = owned_ref::borrow(args[i]);
    for (Py_ssize_t k = 0; k < keyword_count; ++k) {
        // Keyword values follow the positional ones in args, in the order of kwnames.
        if (bind_keyword(p, nargs, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], values) < 0)
            return -1;
    }
    // The count reported is the index of the first gap: with three parameters, one positional
    // value and only the third named, it is 1.
    for (Py_ssize_t i = nargs; i < p.count; ++i) {
        if (!values[i]) {
            count_error(p, i);
            return -1;
        }
    }
    return 0;
}

int check_tuple_or_none(PyObject* value, const char* parameter) {
    // Tuple subclasses are refused. None passes, so whoever reads items must test for it first.
    if (value == Py_None || PyTuple_CheckExact(value)) return 0;
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 parameter, "tuple", Py_TYPE(value)->tp_name);
    return -1;
}

}  // namespace vestra::shapes
