#include "pygame_types.hpp"

#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

namespace {

// A strong reference to pygame.<name>, or null: with an exception set unless `optional`.
PyObject* type_from_pygame(PyObject* pygame, const char* name, bool optional) {
    PyObject* found = nullptr;
    if (optional) {
        if (PyObject_GetOptionalAttrString(pygame, name, &found) < 0) return nullptr;
        return found;
    }
    return PyObject_GetAttrString(pygame, name);
}

}  // namespace

const pygame_types* pygame_value_types() {
    // Plain storage, filled under the interpreter lock and never released: the references must
    // outlive the interpreter's own teardown, and a C++ guarded static could deadlock when the
    // import below lets another thread run while this one holds the guard.
    static pygame_types types{};
    static bool loaded = false;
    if (loaded) return &types;

    owned_ref pygame = owned_ref::steal(PyImport_ImportModule("pygame"));
    if (!pygame) return nullptr;
    owned_ref color = owned_ref::steal(type_from_pygame(pygame.get(), "Color", false));
    if (!color) return nullptr;
    owned_ref rect = owned_ref::steal(type_from_pygame(pygame.get(), "Rect", false));
    if (!rect) return nullptr;
    owned_ref frect = owned_ref::steal(type_from_pygame(pygame.get(), "FRect", true));
    if (!frect && PyErr_Occurred()) return nullptr;
    owned_ref error = owned_ref::steal(type_from_pygame(pygame.get(), "error", false));
    if (!error) return nullptr;
    // The import may have let another thread finish the same work meanwhile.
    if (loaded) return &types;
    types = {color.release(), rect.release(), frect.release(), error.release()};
    loaded = true;
    return &types;
}

bool is_pygame_rect(const pygame_types& types, PyObject* value) {
    PyTypeObject* type = Py_TYPE(value);
    if (PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(types.rect))) return true;
    return types.frect != nullptr &&
           PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(types.frect));
}

const char* type_name(PyObject* value, owned_ref& holder) {
    holder = owned_ref::steal(PyType_GetName(Py_TYPE(value)));
    const char* name = holder ? PyUnicode_AsUTF8(holder.get()) : nullptr;
    if (name == nullptr) {
        PyErr_Clear();
        return Py_TYPE(value)->tp_name;
    }
    return name;
}

}  // namespace vestra::shapes::values
