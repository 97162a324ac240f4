// What the public functions call: the native module's two drawing functions. Loaded on the first call, not at import, so that importing the
// package loads neither pygame nor the native module (whose own import brings numpy in before
// pygame and reports a missing pygame itself).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::public_api {

struct drawing_targets {
    PyObject* filled = nullptr;   // fast_shapes._create_rounded_rect_surface_optimized
    PyObject* outline = nullptr;  // fast_shapes._create_outlined_rounded_rect_sdf
};

// The loaded targets, or null with the import's exception set. pygame is imported too, as the
// value readers need it (they look its types up themselves); a ModuleNotFoundError for
// pygame gets a note saying which extra installs it. A failed load is tried again next call.
const drawing_targets* load_drawing_targets();

}  // namespace vestra::shapes::public_api
