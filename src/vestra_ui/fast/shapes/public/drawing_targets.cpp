/*
 * Resolves the native drawing functions once and serves later calls from a process-wide cache. A
 * load imports the native module, then pygame, then looks up both functions; the cache is filled
 * only after all of that succeeds. A failed import goes through a step that may add an install
 * hint and leaves the exception set.
 */
#include "public/drawing_targets.hpp"

#include <cstring>

#include "shell/owned_ref.hpp"

namespace vestra::shapes::public_api {

namespace {

constexpr const char* missing_pygame_note =
    "vestra_ui draws with pygame, which is not installed: pip install pygame or "
    "pip install pygame-ce, whichever your application uses";

// The module is loaded into one interpreter per process (as the native module is), and what
// it caches here lives until the process ends.
drawing_targets targets;

// Runs while no exception is pending, so errors raised by its own lookups are cleared and count as
// no match.
bool is_missing_pygame(PyObject* exception) {
    if (!PyErr_GivenExceptionMatches(exception, PyExc_ModuleNotFoundError)) return false;
    owned_ref name = owned_ref::steal(PyObject_GetAttrString(exception, "name"));
    if (!name) {
        PyErr_Clear();
        return false;
    }
    if (!PyUnicode_Check(name.get())) return false;
    const char* text = PyUnicode_AsUTF8(name.get());
    if (text == nullptr) {
        PyErr_Clear();
        return false;
    }
    // The seventh character compared is the dot: "pygame.font" matches, "pygame_gui" does not.
    return std::strcmp(text, "pygame") == 0 || std::strncmp(text, "pygame.", 7) == 0;
}

void note_missing_pygame() {
    // Takes the exception out of the error indicator, with ownership; PyErr_SetRaisedException
    // below consumes that same reference.
    PyObject* exception = PyErr_GetRaisedException();
    if (is_missing_pygame(exception)) {
        owned_ref added = owned_ref::steal(PyObject_CallMethod(exception, "add_note", "s", missing_pygame_note));
        if (!added) PyErr_Clear();  // the original error matters more than its note
    }
    PyErr_SetRaisedException(exception);
}

owned_ref attribute(PyObject* module, const char* name) {
    return owned_ref::steal(PyObject_GetAttrString(module, name));
}

}  // namespace

const drawing_targets* load_drawing_targets() {
    if (targets.filled != nullptr) return &targets;
    owned_ref native = owned_ref::steal(PyImport_ImportModule("vestra_ui.fast.shapes.fast_shapes"));
    if (!native) {
        note_missing_pygame();
        return nullptr;
    }
    owned_ref pygame = owned_ref::steal(PyImport_ImportModule("pygame"));
    if (!pygame) {
        note_missing_pygame();
        return nullptr;
    }
    owned_ref filled = attribute(native.get(), "_create_rounded_rect_surface_optimized");
    owned_ref outline = attribute(native.get(), "_create_outlined_rounded_rect_sdf");
    if (!filled || !outline) return nullptr;
    // Imports can let other threads run; returning here drops the duplicate references instead of
    // overwriting cached ones.
    if (targets.filled != nullptr) return &targets;  // loaded meanwhile by another thread
    // Stored before `filled`, whose non-null value marks the cache as loaded.
    targets.outline = outline.release();
    targets.filled = filled.release();
    return &targets;
}

}  // namespace vestra::shapes::public_api
