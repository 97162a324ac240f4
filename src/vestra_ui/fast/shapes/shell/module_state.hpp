// Process-wide state of the module. The module may live in one interpreter per process and is
// never torn down, so its state is plain static storage guarded by the interpreter lock.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "owned_ref.hpp"

namespace vestra::shapes {

inline constexpr const char* module_name = "vestra_ui.fast.shapes.fast_shapes";
inline constexpr const char* module_source_file = "src/vestra_ui/fast/shapes/fast_shapes.cpp";

// Interned names used at call time, made once at import so that calls allocate no strings.
struct constant_names {
    owned_ref size, radius, width, color;
    owned_ref pygame, numpy, builtins, dunder_builtins, dunder_test;
    owned_ref surface_type, srcalpha, surfarray, pixels3d, pixels_alpha, fill;
    owned_ref outline_name, filled_name;  // the two function names
    owned_ref module_name, source_file;
};

struct module_state {
    std::int64_t interpreter_id = -1;
    owned_ref module;
    owned_ref globals;          // the module's dictionary
    owned_ref builtins_module;  // where global lookups fall back to
    constant_names names;
    owned_ref outline_code, filled_code;  // code objects of the two functions
};

module_state& state() noexcept;

// Fills `state().names`. Returns -1 with an exception set on failure.
int create_constant_names();

// Looks a module-level name up afresh: the module's dictionary, then the built-ins. Returns a
// new reference, or null with NameError "name '...' is not defined" (or another error) set.
owned_ref lookup_global(PyObject* name);

}  // namespace vestra::shapes
