// The `vestra_ui.fast.shapes.draw` extension module: `rect`, `circle`, `ellipse`, `arc`, `line`,
// `aaline`, `lines`, `aalines` and `polygon`, in the manner of pygame.draw, `shadow`, a blurred
// box, and the gradient paints they take in place of a colour. Its state is process-wide (cached
// pygame types and names), so it admits one interpreter per process.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <new>
#include <stdexcept>

#include "ellipse_call.hpp"
#include "gradient_paint.hpp"
#include "line_call.hpp"
#include "rect_call.hpp"
#include "shadow_call.hpp"
#include "shell/python_compat.hpp"
#include "shell/recursion_guard.hpp"

namespace vestra::shapes::drawing {
namespace {

// No C++ exception crosses into the interpreter: the vectors a call reads its points into, and
// the polygons it makes, report a failed allocation as MemoryError (nothing has been painted
// then: the kernels catch their own).
template <PyObject* (*call)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* memory_checked(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    try {
        return call(self, args, nargs, kwnames);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (const std::length_error&) {  // more points than a vector can hold
        return PyErr_NoMemory();
    }
}

// One entry per function, each call counted as one level of recursion (shell/recursion_guard.hpp).
#define VESTRA_DRAW_FUNCTION(name)                                                                 \
    {#name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<memory_checked<draw_##name##_call>>)), \
     METH_FASTCALL | METH_KEYWORDS, draw_##name##_doc}

PyMethodDef methods[] = {
    VESTRA_DRAW_FUNCTION(rect),
    VESTRA_DRAW_FUNCTION(circle),
    VESTRA_DRAW_FUNCTION(ellipse),
    VESTRA_DRAW_FUNCTION(arc),
    VESTRA_DRAW_FUNCTION(line),
    VESTRA_DRAW_FUNCTION(aaline),
    VESTRA_DRAW_FUNCTION(lines),
    VESTRA_DRAW_FUNCTION(aalines),
    VESTRA_DRAW_FUNCTION(polygon),
    VESTRA_DRAW_FUNCTION(shadow),
    {nullptr, nullptr, 0, nullptr},
};

#undef VESTRA_DRAW_FUNCTION

int add_types(PyObject* module) { return add_gradient_types(module) ? 0 : -1; }

PyModuleDef_Slot slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {Py_mod_exec, reinterpret_cast<void*>(add_types)},
    {0, nullptr},
};

PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "vestra_ui.fast.shapes.draw",
    "Anti-aliased drawing straight onto pygame surfaces, called as pygame.draw is.",
    0,
    methods,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace vestra::shapes::drawing

PyMODINIT_FUNC PyInit_draw() { return PyModuleDef_Init(&vestra::shapes::drawing::definition); }
