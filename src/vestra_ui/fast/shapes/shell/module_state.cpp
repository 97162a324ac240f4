/*
 * Holds the single process-wide state object, fills its table of name strings, and resolves global
 * names at call time. The names are created first and then serve as keys for lookups, which search
 * the module's dictionary before the built-ins. Lookups need `globals` and `builtins_module` to be
 * set already.
 */
#include "module_state.hpp"

namespace vestra::shapes {

module_state& state() noexcept {
    // Never destroyed: the references it holds must outlive the interpreter's own teardown.
    static module_state* instance = new module_state;
    return *instance;
}

namespace {

// Python strings cache their hash, so hashing here leaves later dictionary lookups nothing to
// compute. On failure an exception is set.
int intern(owned_ref& slot, const char* text) {
    slot = owned_ref::steal(PyUnicode_InternFromString(text));
    if (!slot || PyObject_Hash(slot.get()) == -1) return -1;
    return 0;
}

int plain(owned_ref& slot, const char* text) {
    slot = owned_ref::steal(PyUnicode_FromString(text));
    if (!slot || PyObject_Hash(slot.get()) == -1) return -1;
    return 0;
}

}  // namespace

// Each table row binds a reference to a field of the shared state, so `intern` writes straight
// into it. A failure stops at once and leaves the earlier names filled.
int create_constant_names() {
    constant_names& n = state().names;
    const struct {
        owned_ref& slot;
        const char* text;
    } interned[] = {
        {n.size, "size"},
        {n.radius, "radius"},
        {n.width, "width"},
        {n.color, "color"},
        {n.pygame, "pygame"},
        {n.numpy, "numpy"},
        {n.builtins, "builtins"},
        {n.dunder_builtins, "__builtins__"},
        {n.dunder_test, "__test__"},
        {n.surface_type, "Surface"},
        {n.srcalpha, "SRCALPHA"},
        {n.surfarray, "surfarray"},
        {n.pixels3d, "pixels3d"},
        {n.pixels_alpha, "pixels_alpha"},
        {n.fill, "fill"},
        {n.outline_name, "_create_outlined_rounded_rect_sdf"},
        {n.filled_name, "_create_rounded_rect_surface_optimized"},
        {n.module_name, module_name},
    };
    for (const auto& entry : interned) {
        if (intern(entry.slot, entry.text) < 0) return -1;
    }
    return plain(n.source_file, module_source_file);
}

owned_ref lookup_global(PyObject* name) {
    module_state& s = state();
    PyObject* found = nullptr;
    int status = PyDict_GetItemRef(s.globals.get(), name, &found);
    // Status 1 means found and -1 an error, with `found` null; only 0, a plain miss, goes on to
    // the built-ins.
    if (status != 0) return owned_ref::steal(found);  // found, or a lookup error
    status = PyObject_GetOptionalAttr(s.builtins_module.get(), name, &found);
    if (status != 0) return owned_ref::steal(found);
    PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    return {};
}

}  // namespace vestra::shapes
