// The pygame types that values are told apart by: Color, Rect and (pygame-ce only) FRect; and
// pygame.error, which its calls raise.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

struct pygame_types {
    PyObject* color;  // pygame.Color
    PyObject* rect;   // pygame.Rect
    PyObject* frect;  // pygame.FRect, or null where pygame has none
    PyObject* error;  // pygame.error
};

// Interpreter lock held. The types, looked up once from `pygame` on first use and kept for the
// life of the process (one interpreter per process); null with an exception set when pygame
// cannot be imported or lacks Color, Rect or error.
const pygame_types* pygame_value_types();

// Interpreter lock held. A new pygame.Rect(x, y, w, h): made through pygame's C API where its
// Rect type is the one pygame.Rect names, by calling pygame.Rect otherwise; null with an
// exception set on failure.
PyObject* new_rect(int x, int y, int w, int h);

// Is `value` a pygame Rect or FRect (or an instance of a subclass of either)?
bool is_pygame_rect(const pygame_types& types, PyObject* value);

// The `__name__` of value's type, as Python's messages show it; `holder` keeps it alive.
const char* type_name(PyObject* value, owned_ref& holder);

}  // namespace vestra::shapes::values
