/*
 * Implements a callable Python object that forwards fast calls straight to a C++ binding while
 * showing the attributes of a Python function. Control passes from the vectorcall slot to the
 * stored `entry` pointer; the other slots serve attribute access, method binding, pickling and
 * garbage collection. The type must be made ready first, then a code object is built for each
 * signature and handed, with the module's globals, to the function constructor. Each instance owns
 * references to what it was given, and the traverse, clear and dealloc slots must agree on that
 * set.
 */
#include "function_type.hpp"

#include <cstddef>
#include <string>

#include "owned_ref.hpp"

namespace vestra::shapes {

namespace {

// The vectorcall pointer must stay in the object itself, since the interpreter finds it through
// `tp_vectorcall_offset`; `dict` and `weakrefs` are reached by offset in the same way. Every
// `PyObject*` here except `weakrefs` is an owned reference that the traverse and clear functions
// handle, so a new object field has to be added to both and to the constructor.
struct shape_function {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    // A plain C function pointer, so the collector has nothing to visit here.
    binding_entry entry;
    PyObject* name;
    PyObject* qualname;
    PyObject* module;
    PyObject* doc;
    PyObject* globals;
    PyObject* code;
    PyObject* dict;
    PyObject* annotations;  // made on first access
    PyObject* weakrefs;
};

shape_function* as_function(PyObject* self) { return reinterpret_cast<shape_function*>(self); }

// `nargsf` can carry the PY_VECTORCALL_ARGUMENTS_OFFSET flag in its top bit, which the macro
// strips: two arguments plus the flag give 2. Keyword values follow the positional ones in `args`
// and are not in that count. The binding never receives `self`.
PyObject* function_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf,
                              PyObject* kwnames) {
    return as_function(self)->entry(args, PyVectorcall_NARGS(nargsf), kwnames);
}

int function_traverse(PyObject* self, visitproc visit, void* arg) {
    shape_function* f = as_function(self);
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(f->name);
    Py_VISIT(f->qualname);
    Py_VISIT(f->module);
    Py_VISIT(f->doc);
    Py_VISIT(f->globals);
    Py_VISIT(f->code);
    Py_VISIT(f->dict);
    Py_VISIT(f->annotations);
    return 0;
}

// Serves both the cycle collector and deallocation. Py_CLEAR empties a field before dropping its
// reference, so Python code run by the drop cannot reach the old value through this object, and a
// second pass finds nulls and does nothing.
int function_clear(PyObject* self) {
    shape_function* f = as_function(self);
    Py_CLEAR(f->name);
    Py_CLEAR(f->qualname);
    Py_CLEAR(f->module);
    Py_CLEAR(f->doc);
    Py_CLEAR(f->globals);
    Py_CLEAR(f->code);
    Py_CLEAR(f->dict);
    Py_CLEAR(f->annotations);
    return 0;
}

void function_dealloc(PyObject* self) {
    // Untracked before anything is taken apart: dropping the fields can run Python code and start
    // a collection, which must not traverse a half-cleared object.
    PyObject_GC_UnTrack(self);
    // Weak references are cleared while the fields are still intact, because their callbacks can
    // run Python code.
    if (as_function(self)->weakrefs != nullptr) PyObject_ClearWeakRefs(self);
    function_clear(self);
    PyObject_GC_Del(self);
}

// The %U format needs a string object; `set_string` keeps that true by refusing anything else for
// the qualified name.
PyObject* function_repr(PyObject* self) {
    return PyUnicode_FromFormat("<shape_function %U at %p>", as_function(self)->qualname, self);
}

// Bound like a Python function: through an instance it becomes a bound method.
PyObject* function_descr_get(PyObject* self, PyObject* instance, PyObject*) {
    // Access through the class passes a null instance and yields the function itself with a new
    // reference.
    if (instance == nullptr || instance == Py_None) return Py_NewRef(self);
    return PyMethod_New(self, instance);
}

PyObject* get_none(PyObject*, void*) { Py_RETURN_NONE; }
PyObject* get_false(PyObject*, void*) { Py_RETURN_FALSE; }

// Shared by the two name setters. Python's `del` arrives as a null value and gets the same
// TypeError as a non-string, so the slot never becomes null this way. Py_SETREF stores the new
// string before dropping the old one.
int set_string(PyObject** slot, PyObject* value, const char* what) {
    if (value == nullptr || !PyUnicode_Check(value)) {
        PyErr_Format(PyExc_TypeError, "%s must be set to a string object", what);
        return -1;
    }
    Py_SETREF(*slot, Py_NewRef(value));
    return 0;
}

PyObject* get_name(PyObject* self, void*) { return Py_NewRef(as_function(self)->name); }
int set_name(PyObject* self, PyObject* value, void*) {
    return set_string(&as_function(self)->name, value, "__name__");
}
PyObject* get_qualname(PyObject* self, void*) { return Py_NewRef(as_function(self)->qualname); }
int set_qualname(PyObject* self, PyObject* value, void*) {
    return set_string(&as_function(self)->qualname, value, "__qualname__");
}
PyObject* get_code(PyObject* self, void*) { return Py_NewRef(as_function(self)->code); }

// The dictionary is made on the first read and kept, so changes a caller makes to it are seen by
// later reads.
PyObject* get_annotations(PyObject* self, void*) {
    shape_function* f = as_function(self);
    if (f->annotations == nullptr) {
        f->annotations = PyDict_New();
        if (f->annotations == nullptr) return nullptr;
    }
    return Py_NewRef(f->annotations);
}
// None and `del` both empty the slot, after which the next read creates a fresh empty dictionary.
// Py_XSETREF copes with null on either side, unlike the form used for the names.
int set_annotations(PyObject* self, PyObject* value, void*) {
    if (value == Py_None) value = nullptr;
    if (value != nullptr && !PyDict_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "__annotations__ must be set to a dict object");
        return -1;
    }
    Py_XSETREF(as_function(self)->annotations, Py_XNewRef(value));
    return 0;
}

// A string returned from `__reduce__` tells pickle to store the object as a global of that name,
// so unpickling looks it up in its module instead of rebuilding it. The qualified name must
// therefore lead back to this same object; assigning `__qualname__` changes what gets pickled.
PyObject* function_reduce(PyObject* self, PyObject*) {
    return Py_NewRef(as_function(self)->qualname);
}

// A null setter makes an attribute read-only. The generic `__dict__` accessors work through
// `tp_dictoffset` and create the dictionary when it is first needed.
PyGetSetDef function_getset[] = {
    {"__name__", get_name, set_name, nullptr, nullptr},
    {"__qualname__", get_qualname, set_qualname, nullptr, nullptr},
    {"__code__", get_code, nullptr, nullptr, nullptr},
    {"__defaults__", get_none, nullptr, nullptr, nullptr},
    {"__kwdefaults__", get_none, nullptr, nullptr, nullptr},
    {"__closure__", get_none, nullptr, nullptr, nullptr},
    {"__annotations__", get_annotations, set_annotations, nullptr, nullptr},
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {"_is_coroutine", get_false, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// With Py_T_OBJECT_EX a null field reads as AttributeError, which is what happens after `del
// f.__doc__`; until then `__doc__` is None from the constructor.
PyMemberDef function_members[] = {
    {"__module__", Py_T_OBJECT_EX, offsetof(shape_function, module), 0, nullptr},
    {"__doc__", Py_T_OBJECT_EX, offsetof(shape_function, doc), 0, nullptr},
    {"__globals__", Py_T_OBJECT_EX, offsetof(shape_function, globals), Py_READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyMethodDef function_methods[] = {
    {"__reduce__", function_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Static, so that the type's own __module__ comes from its dotted name rather than from the
// instances' __module__ member.
// The header initialiser names only the object head; every other slot starts out zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject shape_function_type = [] {
    // No `tp_new` is set and the base is `object`, so Python code cannot create instances; they
    // come only from `new_shape_function`. Without Py_TPFLAGS_BASETYPE the type cannot be
    // subclassed either.
    PyTypeObject type{PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "vestra_ui.fast.shapes.fast_shapes.shape_function";
    type.tp_basicsize = sizeof(shape_function);
    type.tp_dealloc = function_dealloc;
    type.tp_vectorcall_offset = offsetof(shape_function, vectorcall);
    type.tp_repr = function_repr;
    type.tp_call = PyVectorcall_Call;
    // The method-descriptor flag lets the interpreter skip the bound method and call the function
    // with the instance put in front of the arguments. That matches what `function_descr_get`
    // produces, and the two must stay equivalent.
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL |
                    Py_TPFLAGS_METHOD_DESCRIPTOR;
    type.tp_traverse = function_traverse;
    type.tp_clear = function_clear;
    type.tp_weaklistoffset = offsetof(shape_function, weakrefs);
    type.tp_methods = function_methods;
    type.tp_members = function_members;
    type.tp_getset = function_getset;
    type.tp_descr_get = function_descr_get;
    type.tp_dictoffset = offsetof(shape_function, dict);
    return type;
}();
#pragma GCC diagnostic pop

// The bytecode of the code objects. The functions never run it (their calls go to the
// bindings), but anything that treats the code object as a Python function's (`dis`, tracing,
// monitoring, `types.FunctionType(code, {})`) must find valid code: `return size`, within the
// stack of one slot the interpreter gives a code object made with 0, and with no constants.
// The check form of LOAD_FAST raises UnboundLocalError should a tracer have deleted `size`.
constexpr unsigned char stand_in_body[] = {
    149, 0,  // RESUME 0
    87, 0,   // LOAD_FAST_CHECK 0 (size)
    36, 0,   // RETURN_VALUE
};

// A location table that maps one code unit to each body line in turn ("no column" entries),
// padded with "no location" entries to the requested length.
owned_ref body_location_table(int first_line, int last_body_line, int length) {
    std::string table;
    int previous = first_line;
    for (int line = first_line + 1; line <= last_body_line; ++line) {
        const int delta = line - previous;  // small and positive: one svarint byte
        table.push_back(static_cast<char>(0x80 | (13 << 3)));
        table.push_back(static_cast<char>(delta << 1));
        previous = line;
    }
    while (static_cast<int>(table.size()) < length) table.push_back(static_cast<char>(0x80 | (15 << 3)));
    // Padding entries take one byte, so any remainder can be filled. `length` has to be at least
    // twice the number of body lines, or this cuts real entries off.
    table.resize(static_cast<std::size_t>(length));
    return owned_ref::steal(PyBytes_FromStringAndSize(table.data(), static_cast<Py_ssize_t>(table.size())));
}

}  // namespace

// Has to succeed before the first `new_shape_function`, as it fills in the type's own type pointer
// and inherited slots.
int ready_function_type() { return PyType_Ready(&shape_function_type); }

// The arguments are borrowed and the object takes references of its own. PyObject_GC_New leaves
// the fields uninitialised, so each one is set before tracking starts; a collection that met a
// garbage pointer would crash.
PyObject* new_shape_function(PyObject* name, PyObject* module_name, PyObject* globals,
                             PyObject* code, binding_entry entry) {
    auto* f = PyObject_GC_New(shape_function, &shape_function_type);
    if (f == nullptr) return nullptr;
    f->vectorcall = function_vectorcall;
    f->entry = entry;
    f->name = Py_NewRef(name);
    f->qualname = Py_NewRef(name);
    f->module = Py_NewRef(module_name);
    f->doc = Py_NewRef(Py_None);
    f->globals = Py_NewRef(globals);
    f->code = Py_NewRef(code);
    f->dict = nullptr;
    f->annotations = nullptr;
    f->weakrefs = nullptr;
    PyObject_GC_Track(f);
    return reinterpret_cast<PyObject*>(f);
}

PyObject* new_function_code(PyObject* name, PyObject* file_name, PyObject* parameters,
                            int first_line, int last_body_line, int table_length) {
    owned_ref empty_tuple = owned_ref::steal(PyTuple_New(0));
    owned_ref empty_bytes = owned_ref::steal(PyBytes_FromStringAndSize(nullptr, 0));
    owned_ref body = owned_ref::steal(PyBytes_FromStringAndSize(
        reinterpret_cast<const char*>(stand_in_body), sizeof stand_in_body));
    owned_ref locations = body_location_table(first_line, last_body_line, table_length);
    // One check covers all four allocations; the guards release whichever succeeded, and the
    // failed call has set the exception.
    if (!empty_tuple || !empty_bytes || !body || !locations) return nullptr;
    const int count = static_cast<int>(PyTuple_GET_SIZE(parameters));
    constexpr int optimized_new_locals = CO_OPTIMIZED | CO_NEWLOCALS;
    return reinterpret_cast<PyObject*>(PyUnstable_Code_NewWithPosOnlyArgs(
        count, 0, 0, count, 0, optimized_new_locals, body.get(), empty_tuple.get(),
        empty_tuple.get(), parameters, empty_tuple.get(), empty_tuple.get(), file_name, name, name,
        first_line, locations.get(), empty_bytes.get()));
}

}  // namespace vestra::shapes
