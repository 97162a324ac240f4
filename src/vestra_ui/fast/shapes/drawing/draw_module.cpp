// The `vestra_ui.fast.shapes.draw` extension module: `rect`, `circle`, `ellipse`, `line`,
// `aaline`, `lines`, `aalines` and `polygon`, in the manner of pygame.draw. Its state is process-wide (cached pygame types and names), so it admits one
// interpreter per process.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "ellipse_call.hpp"
#include "line_call.hpp"
#include "rect_call.hpp"
#include "shell/python_compat.hpp"
#include "shell/recursion_guard.hpp"

namespace vestra::shapes::drawing {
namespace {

PyMethodDef methods[] = {
    {"rect", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<draw_rect_call>)),
     METH_FASTCALL | METH_KEYWORDS, draw_rect_doc},
    {"circle", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<draw_circle_call>)),
     METH_FASTCALL | METH_KEYWORDS, draw_circle_doc},
    {"ellipse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<draw_ellipse_call>)),
     METH_FASTCALL | METH_KEYWORDS, draw_ellipse_doc},
    {"line", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(draw_line_call)),
     METH_FASTCALL | METH_KEYWORDS, draw_line_doc},
    {"aaline", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(draw_aaline_call)),
     METH_FASTCALL | METH_KEYWORDS, draw_aaline_doc},
    {"lines", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(draw_lines_call)),
     METH_FASTCALL | METH_KEYWORDS, draw_lines_doc},
    {"aalines", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(draw_aalines_call)),
     METH_FASTCALL | METH_KEYWORDS, draw_aalines_doc},
    {"polygon", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(draw_polygon_call)),
     METH_FASTCALL | METH_KEYWORDS, draw_polygon_doc},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef_Slot slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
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
