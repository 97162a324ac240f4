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

namespace {

using rect_new4_function = PyObject* (*)(int, int, int, int);

PyObject* call_rect_type(PyObject* rect_type, int x, int y, int w, int h) {
    owned_ref numbers[4] = {owned_ref::steal(PyLong_FromLong(x)), owned_ref::steal(PyLong_FromLong(y)),
                            owned_ref::steal(PyLong_FromLong(w)), owned_ref::steal(PyLong_FromLong(h))};
    for (const owned_ref& n : numbers) {
        if (!n) return nullptr;
    }
    PyObject* args[4] = {numbers[0].get(), numbers[1].get(), numbers[2].get(), numbers[3].get()};
    return PyObject_Vectorcall(rect_type, args, 4, nullptr);
}

// pygame's pgRect_New4 (slot 2 of the rect module's C API, whose slot 0 is its Rect type), kept
// when that type is pygame.Rect and the function makes a Rect equal to the one pygame.Rect makes;
// null otherwise. Looked up once, with the interpreter lock held.
rect_new4_function find_rect_new4(PyObject* rect_type) {
    auto* api = static_cast<void**>(PyCapsule_Import("pygame.rect._PYGAME_C_API", 0));
    if (api == nullptr || api[0] != static_cast<void*>(rect_type) || api[2] == nullptr) return nullptr;
    auto new4 = reinterpret_cast<rect_new4_function>(api[2]);
    owned_ref made = owned_ref::steal(new4(3, -2, 5, 7));
    owned_ref called = owned_ref::steal(call_rect_type(rect_type, 3, -2, 5, 7));
    if (!made || !called || Py_TYPE(made.get()) != Py_TYPE(called.get()) ||
        PyObject_RichCompareBool(made.get(), called.get(), Py_EQ) != 1) {
        return nullptr;
    }
    return new4;
}

}  // namespace

PyObject* new_rect(int x, int y, int w, int h) {
    const pygame_types* types = pygame_value_types();
    if (types == nullptr) return nullptr;
    static rect_new4_function new4 = nullptr;  // plain storage, as above
    static bool looked_up = false;
    if (!looked_up) {
        looked_up = true;
        new4 = find_rect_new4(types->rect);
        PyErr_Clear();  // not found: pygame.Rect is called
    }
    return new4 != nullptr ? new4(x, y, w, h) : call_rect_type(types->rect, x, y, w, h);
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
