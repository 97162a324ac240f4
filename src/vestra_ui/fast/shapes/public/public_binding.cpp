#include "public/public_binding.hpp"

#include <string>

#include "shell/owned_ref.hpp"

namespace vestra::shapes::public_api {

namespace {

// Interned parameter names, made on first use and kept for the life of the process.
PyObject* interned(const char* name) {
    static struct {
        const char* text;
        PyObject* object;
    } names[8] = {};
    for (auto& entry : names) {
        if (entry.text == name) return entry.object;
        if (entry.text == nullptr) {
            entry.object = PyUnicode_InternFromString(name);
            if (entry.object != nullptr) entry.text = name;
            return entry.object;
        }
    }
    return PyUnicode_InternFromString(name);  // not reached with the two signatures
}

// A Python function with the same name and parameters and an empty body, compiled on first need.
owned_ref reference_function(const signature& function) {
    std::string source = "def ";
    source += function.name;
    source += "(";
    for (Py_ssize_t i = 0; i < function.count; ++i) {
        if (i > 0) source += ", ";
        source += function.parameters[i];
    }
    source += "): pass\n";
    owned_ref code = owned_ref::steal(Py_CompileString(source.c_str(), "<vestra_ui.fast.shapes>", Py_file_input));
    if (!code) return {};
    owned_ref globals = owned_ref::steal(PyDict_New());
    if (!globals || PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) < 0) return {};
    owned_ref done = owned_ref::steal(PyEval_EvalCode(code.get(), globals.get(), globals.get()));
    if (!done) return {};
    return owned_ref::borrow(PyDict_GetItemString(globals.get(), function.name));
}

bool refuse(const signature& function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    owned_ref reference = reference_function(function);
    if (!reference) return false;
    owned_ref result = owned_ref::steal(PyObject_Vectorcall(reference.get(), args, nargs, kwnames));
    if (result) {  // a fit after all: only reachable through a keyword whose equality lies
        PyErr_Format(PyExc_TypeError, "%s() arguments could not be bound", function.name);
    }
    return false;
}

// 1 when `keyword` names parameter i, 0 when not, -1 with an exception set.
int names_parameter(PyObject* keyword, PyObject* parameter) {
    if (keyword == parameter) return 1;
    if (!PyUnicode_Check(keyword)) return 0;
    return PyObject_RichCompareBool(parameter, keyword, Py_EQ);
}

}  // namespace

bool bind(const signature& function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** bound) {
    const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    if (nargs > function.count || nargs + keywords != function.count)
        return refuse(function, args, nargs, kwnames);
    for (Py_ssize_t i = 0; i < function.count; ++i) bound[i] = i < nargs ? args[i] : nullptr;
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t found = -1;
        for (Py_ssize_t i = nargs; i < function.count && found < 0; ++i) {
            PyObject* parameter = interned(function.parameters[i]);
            if (parameter == nullptr) return false;
            const int match = names_parameter(keyword, parameter);
            if (match < 0) return false;
            if (match) found = i;
        }
        if (found < 0 || bound[found] != nullptr) return refuse(function, args, nargs, kwnames);
        bound[found] = args[nargs + k];
    }
    return true;
}

}  // namespace vestra::shapes::public_api
