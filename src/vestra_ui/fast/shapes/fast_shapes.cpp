// Module definition, import-time set-up and the argument bindings of the two functions.
//
// Source lines of the module's failure points, reported in traceback entries:
//   1, 10, 11, 19, 75   module execution (NumPy, pygame, numpy, the two functions)
//   19, 21              the outline function's binding and conversions
//   75, 77              the filled function's binding and conversions
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "shape_functions.hpp"
#include "shell/argument_binding.hpp"
#include "shell/conversions.hpp"
#include "shell/function_type.hpp"
#include "shell/module_state.hpp"
#include "shell/numpy_import.hpp"
#include "shell/owned_ref.hpp"
#include "shell/traceback_entry.hpp"

namespace vestra::shapes {

namespace {

// These lines appear in the traceback entries and in the functions' code objects; they are data
// and do not follow the layout of this source. The last lines are used for the code objects alone.
constexpr int outline_first_line = 19;
constexpr int outline_conversion_line = 21;
constexpr int outline_last_line = 41;
constexpr int filled_first_line = 75;
constexpr int filled_conversion_line = 77;
constexpr int filled_last_line = 104;

// ---- bindings -------------------------------------------------------------------------------

struct binding_info {
    const char* qualified_name;
    int first_line;       // binding failures, and the entry in front of a routine's own
    int conversion_line;  // radius and width conversions
};

// Read by the shared binding helpers, so both functions report failures in the same way with their
// own name and lines.
constexpr binding_info outline_info{outline_qualified_name, outline_first_line,
                                    outline_conversion_line};
constexpr binding_info filled_info{filled_qualified_name, filled_first_line,
                                   filled_conversion_line};

// The interned parameter names, filled in once by the exec step. Kept out of the bindings'
// frames, which stay on the stack while the arguments' Python code runs.
PyObject* outline_parameter_names[4];
PyObject* filled_parameter_names[3];
// The list holds the address of the name array, which is fixed at compile time, while the names
// themselves are null until build_code_objects fills them. That must happen before a function
// using the list can be called.
constexpr parameter_list outline_parameters{"_create_outlined_rounded_rect_sdf",
                                            outline_parameter_names, 4};
constexpr parameter_list filled_parameters{"_create_rounded_rect_surface_optimized",
                                           filled_parameter_names, 3};

// Binds the arguments and converts `radius`; false with the traceback entry added.
bool bind_with_radius(const binding_info& info, const parameter_list& parameters,
                      PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      owned_ref* values, std::int32_t& radius) {
    // A binding failure is reported at the function's first line and a conversion failure at its
    // conversion line, so the two differ in the traceback.
    if (bind_arguments(parameters, args, nargs, kwnames, values) < 0) {
        add_traceback_entry(info.qualified_name, info.first_line);
        return false;
    }
    // Index 1 is the radius in both parameter lists. A result of -1 is also a legitimate value, so
    // a caller's radius of -1 passes unless an exception is pending.
    radius = to_int32(values[1].get());
    if (radius == -1 && PyErr_Occurred()) {
        add_traceback_entry(info.qualified_name, info.conversion_line);
        return false;
    }
    return true;
}

// The routine's result, with the binding's entry in front of the routine's own on failure.
PyObject* finish(const binding_info& info, PyObject* surface) {
    // Success passes straight through, including ownership of the result.
    if (surface == nullptr) add_traceback_entry(info.qualified_name, info.first_line);
    return surface;
}

// Conversions come first and type checks after them: with both a bad width and a bad size, the
// width's exception is raised. values holds the arguments until the drawing routine has returned.
PyObject* outline_binding(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    owned_ref values[4];
    std::int32_t radius = 0;
    if (!bind_with_radius(outline_info, outline_parameters, args, nargs, kwnames, values, radius))
        return nullptr;
    // Like the radius, -1.0f doubles as the error mark and needs a pending exception to count as
    // failure.
    const float width = to_float(values[2].get());
    if (width == -1.0f && PyErr_Occurred()) {
        add_traceback_entry(outline_qualified_name, outline_conversion_line);
        return nullptr;
    }
    // These failures return without a traceback entry being added here, unlike the binding and
    // conversion failures above.
    if (check_tuple_or_none(values[0].get(), "size") < 0 ||
        check_tuple_or_none(values[3].get(), "color") < 0) {
        return nullptr;
    }
    return finish(outline_info,
                  draw_outlined_rounded_rect(values[0].get(), radius, width, values[3].get()));
}

// The same sequence as outline_binding without a width, so the colour is values[2] here and
// values[3] there.
PyObject* filled_binding(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    owned_ref values[3];
    std::int32_t radius = 0;
    if (!bind_with_radius(filled_info, filled_parameters, args, nargs, kwnames, values, radius))
        return nullptr;
    if (check_tuple_or_none(values[0].get(), "size") < 0 ||
        check_tuple_or_none(values[2].get(), "color") < 0) {
        return nullptr;
    }
    return finish(filled_info, draw_filled_rounded_rect(values[0].get(), radius, values[2].get()));
}

// ---- create step ----------------------------------------------------------------------------

// Copies one spec attribute into the module; a missing attribute is skipped.
int copy_spec_attribute(PyObject* spec, PyObject* module_dict, const char* from, const char* to,
                        bool skip_none) {
    PyObject* value = nullptr;
    // A negative result is a real error; a missing attribute gives no error and leaves value null,
    // which the test below treats as nothing to copy.
    if (PyObject_GetOptionalAttrString(spec, from, &value) < 0) return -1;
    owned_ref held = owned_ref::steal(value);
    if (!held || (skip_none && held.get() == Py_None)) return 0;
    return PyDict_SetItemString(module_dict, to, held.get());
}

// Runs before exec_module and may hand out the module of an earlier import. The new module is not
// recorded in the state here; exec_module does that, so a module created but never executed is not
// reused.
PyObject* create_module(PyObject* spec, PyModuleDef*) {
    module_state& s = state();
    const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id == -1) return nullptr;
    // An id of -1 means no interpreter has claimed the process-wide state. The first one to arrive
    // keeps the claim, even if its import fails later.
    if (s.interpreter_id == -1) {
        s.interpreter_id = id;
    } else if (s.interpreter_id != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one "
                        "interpreter per process.");
        return nullptr;
    }
    // Importing again after the sys.modules entry was removed gives the same module object, which
    // exec_module then accepts without repeating the set-up.
    if (s.module) return s.module.new_reference();

    owned_ref name = owned_ref::steal(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    owned_ref module = owned_ref::steal(PyModule_NewObject(name.get()));
    if (!module) return nullptr;
    PyObject* dict = PyModule_GetDict(module.get());
    // The spec is where the import system describes the module. The search locations are None for
    // a module that is not a package, and are skipped then, because the mere presence of __path__
    // would mark it as one.
    if (copy_spec_attribute(spec, dict, "loader", "__loader__", false) < 0 ||
        copy_spec_attribute(spec, dict, "origin", "__file__", false) < 0 ||
        copy_spec_attribute(spec, dict, "parent", "__package__", false) < 0 ||
        copy_spec_attribute(spec, dict, "submodule_search_locations", "__path__", true) < 0) {
        return nullptr;
    }
    return module.release();
}

// ---- exec step ------------------------------------------------------------------------------

int check_python_version() {
    // Keeps the major and minor bytes and drops the micro release and release level, so every 3.13
    // runtime leaves 0x030D0000.
    const unsigned long running = Py_Version & 0xFFFF0000UL;
    if (running == 0x030D0000UL) return 0;
    char text[200];
    PyOS_snprintf(text, sizeof text,
                  "compile time Python version %d.%d of module '%.100s' %s runtime version %d.%d",
                  3, 13, module_name, "does not match", static_cast<int>((Py_Version >> 24) & 0xFF),
                  static_cast<int>((Py_Version >> 16) & 0xFF));
    // Normally 0, so a mismatch only warns and the import goes on; if warnings are turned into
    // errors, this returns -1 and the import fails.
    return PyErr_WarnEx(PyExc_RuntimeWarning, text, 1);
}

// `import NAME` at module level: an existing sys.modules entry is taken unchanged, otherwise
// the import machinery is called directly (not through a replaceable __import__).
int import_into_namespace(PyObject* module_name_object, PyObject* bind_as) {
    module_state& s = state();
    // A null result means either an absent entry or a failed lookup, and PyErr_Occurred tells them
    // apart.
    owned_ref imported = owned_ref::steal(PyImport_GetModule(module_name_object));
    if (!imported) {
        if (PyErr_Occurred()) return -1;
        imported = owned_ref::steal(PyImport_ImportModuleLevelObject(
            module_name_object, s.globals.get(), nullptr, nullptr, 0));
        if (!imported) return -1;
    }
    // The name bound may differ from the one imported: numpy is stored as np.
    return PyDict_SetItem(s.globals.get(), bind_as, imported.get());
}

// The same name serves as the function's own name and as its key in the module's namespace, which
// keeps the function alive after the local reference is dropped.
int store_function(PyObject* name, PyObject* code, binding_entry entry) {
    module_state& s = state();
    owned_ref function = owned_ref::steal(
        new_shape_function(name, s.names.module_name.get(), s.globals.get(), code, entry));
    if (!function) return -1;
    return PyDict_SetItem(s.globals.get(), name, function.get());
}

int register_in_sys_modules(PyObject* module) {
    PyObject* modules = PyImport_GetModuleDict();
    // Returns 1, 0 or -1. An existing entry is left as it is, whatever it refers to, and counts as
    // success.
    const int present = PyDict_Contains(modules, state().names.module_name.get());
    if (present != 0) return present < 0 ? -1 : 0;
    return PyDict_SetItem(modules, state().names.module_name.get(), module);
}

int build_code_objects() {
    module_state& s = state();
    const constant_names& n = s.names;
    // Pointers borrowed from s.names, which must therefore outlive the functions. The order fixes
    // the indices the bindings use: size 0, radius 1, then width 2 and color 3 for the outline,
    // but color 2 for the filled shape.
    outline_parameter_names[0] = filled_parameter_names[0] = n.size.get();
    outline_parameter_names[1] = filled_parameter_names[1] = n.radius.get();
    outline_parameter_names[2] = n.width.get();
    outline_parameter_names[3] = filled_parameter_names[2] = n.color.get();
    owned_ref outline_tuple = owned_ref::steal(PyTuple_Pack(4, n.size.get(), n.radius.get(),
                                                            n.width.get(), n.color.get()));
    owned_ref filled_tuple =
        owned_ref::steal(PyTuple_Pack(3, n.size.get(), n.radius.get(), n.color.get()));
    // Both tuples are checked at once; owned_ref releases the one that was made if the other
    // failed.
    if (!outline_tuple || !filled_tuple) return -1;
    s.outline_code = owned_ref::steal(new_function_code(n.outline_name.get(), n.source_file.get(),
                                                        outline_tuple.get(), outline_first_line,
                                                        outline_last_line, 493));
    if (!s.outline_code) return -1;
    s.filled_code = owned_ref::steal(new_function_code(n.filled_name.get(), n.source_file.get(),
                                                       filled_tuple.get(), filled_first_line,
                                                       filled_last_line, 461));
    return s.filled_code ? 0 : -1;
}

// The steps from NumPy's C API on; each failure reports its source line.
int populate_namespace(PyObject* module, int& line) {
    module_state& s = state();
    const constant_names& n = s.names;
    // line is set ahead of the steps it covers, and exec_module reads it after a failure. A step
    // added here belongs after the assignment it should be reported under.
    line = 1;
    if (import_numpy_c_api() < 0) return -1;
    if (register_in_sys_modules(module) < 0) return -1;
    // Must come before the store_function calls, which need the code objects and publish functions
    // that rely on the parameter names.
    if (build_code_objects() < 0) return -1;
    if (check_imported_type_sizes() < 0 || ready_function_type() < 0) return -1;
    line = 10;
    if (import_into_namespace(n.pygame.get(), n.pygame.get()) < 0) return -1;
    line = 11;
    owned_ref np_name = owned_ref::steal(PyUnicode_InternFromString("np"));
    if (!np_name || import_into_namespace(n.numpy.get(), np_name.get()) < 0) return -1;
    line = outline_first_line;
    if (store_function(n.outline_name.get(), s.outline_code.get(), outline_binding) < 0) return -1;
    line = filled_first_line;
    if (store_function(n.filled_name.get(), s.filled_code.get(), filled_binding) < 0) return -1;
    // Back to 1, so that a failure in these last steps is not reported at the filled function's
    // line.
    line = 1;
    owned_ref test_dict = owned_ref::steal(PyDict_New());
    if (!test_dict) return -1;
    return PyDict_SetItem(s.globals.get(), n.dunder_test.get(), test_dict.get());
}

// Running it again on the recorded module does nothing and succeeds; any other module is refused,
// because the state can describe just one.
int exec_module(PyObject* module) {
    module_state& s = state();
    if (s.module) {
        if (s.module.get() == module) return 0;
        PyErr_SetString(PyExc_RuntimeError,
                        "Module 'fast_shapes' has already been imported. Re-initialisation is "
                        "not supported.");
        return -1;
    }
    // Recorded before the steps run, since the helpers reach the module's namespace through
    // s.globals.
    s.module = owned_ref::borrow(module);
    s.globals = owned_ref::borrow(PyModule_GetDict(module));

    int line = 0;  // 0 until the steps that report a traceback entry
    // The lambda gives the steps a single exit, so the clean-up below runs for each kind of
    // failure.
    const bool ok = [&] {
        s.builtins_module = owned_ref::steal(PyImport_ImportModule("builtins"));
        if (!s.builtins_module ||
            PyModule_AddObjectRef(module, "__builtins__", s.builtins_module.get()) < 0) {
            return false;
        }
        if (check_python_version() < 0 || create_constant_names() < 0) return false;
        return populate_namespace(module, line) == 0;
    }();
    if (ok) return 0;
    // A failure while importing builtins, checking the version or making the names leaves line at
    // 0 and adds no entry.
    if (line != 0) add_traceback_entry(init_qualified_name, line);
    // Without this, create_module would hand out the half-initialised module on the next import;
    // with it cleared, a later attempt starts with a new one.
    s.module.reset();
    return -1;
}

// The create step runs before the exec step. No slot declares a limit on interpreters;
// create_module enforces that itself.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create_module)},
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

// Empty because the two functions are objects of the module's own function type, stored in the
// namespace by the exec step.
PyMethodDef no_methods[] = {{nullptr, nullptr, 0, nullptr}};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "fast_shapes",
    nullptr,  // no docstring: __doc__ is None
    0,        // no per-module state: the state is process-wide
    no_methods,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace vestra::shapes

// Hands back the definition alone; the import system then creates and executes the module through
// the slots.
PyMODINIT_FUNC PyInit_fast_shapes(void) {
    return PyModuleDef_Init(&vestra::shapes::module_definition);
}
