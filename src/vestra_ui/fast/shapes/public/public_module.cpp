// The `_public` extension: rounded_rect and rounded_rect_outline, which the package re-exports.
// Their `__module__` is the package, where users find them (and doctest their examples).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "public/public_functions.hpp"
#include "shell/owned_ref.hpp"
#include "shell/recursion_guard.hpp"

namespace vestra::shapes::public_api {

namespace {

// Becomes `__module__` of both functions: exec_module passes it to PyCFunction_NewEx, whereas
// functions listed in the module definition would carry this extension's own name.
constexpr const char* package_name = "vestra_ui.fast.shapes";

// The first line and the `--` after it are split off by CPython into `__text_signature__`, which
// inspect.signature reads. Keep the names there equal to filled_parameters, which does the actual
// binding.
PyDoc_STRVAR(rounded_rect_doc,
R"(rounded_rect(size, radius, color)
--

Return a new `pygame.SRCALPHA` surface of `size` filled with an anti-aliased rounded rectangle.

`size` is any (width, height) pair, or a `Rect` or `FRect` (its size); floats truncate toward
zero, as in `pygame.Surface`. `radius` is limited to half the width and half the height, so a
large one gives a pill; a fractional radius truncates toward zero too (2.5 draws as 2).
`color` is a `pygame.Color`, a colour name or 3 or 4 channel values from 0 to 255; each
pixel's alpha is the colour's alpha times how much of the pixel the shape covers.

>>> import pygame
>>> button = rounded_rect(pygame.Rect(10, 10, 120, 40), 8, pygame.Color(40, 120, 220))
>>> button.get_size(), tuple(button.get_at((60, 20)))
((120, 40), (40, 120, 220, 255))
)");

// In the first example row 1 lies on the stroke's centre line, so coverage clamps to 1 and alpha
// stays 128. In the second, 2 * 60 >= 40 takes the filled path.
PyDoc_STRVAR(rounded_rect_outline_doc,
R"(rounded_rect_outline(size, radius, width, color)
--

Return a new `pygame.SRCALPHA` surface of `size` with an anti-aliased rounded-rectangle outline.

The stroke is `width` pixels wide (fractions give fainter lines) and its outer edge runs along
the surface's border; `radius` is the outer corner radius, limited to half the width and
height and truncated toward zero. A stroke of half the shorter side or more leaves no hole: the
surface is what `rounded_rect` draws, as `pygame.draw.rect` fills when its width is that large.
`size` and `color` are taken as by `rounded_rect`.

>>> frame = rounded_rect_outline((120, 40), 8, 2.0, [255, 255, 255, 128])
>>> frame.get_at((60, 20)).a, frame.get_at((60, 1)).a
(0, 128)
>>> thick = rounded_rect_outline((80, 40), 8, 60, "white")
>>> thick.get_at((40, 20)).a
255
)");

// Must outlive the module, since each function object keeps a pointer to its entry. The range-for
// in exec_module knows the array's length, so no null entry ends it.
PyMethodDef function_definitions[] = {
    {"rounded_rect", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<rounded_rect>)),
     METH_FASTCALL | METH_KEYWORDS, rounded_rect_doc},
    {"rounded_rect_outline",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(recursion_counted<rounded_rect_outline>)),
     METH_FASTCALL | METH_KEYWORDS, rounded_rect_outline_doc},
};

int exec_module(PyObject* module) {
    owned_ref owner = owned_ref::steal(PyUnicode_FromString(package_name));
    if (!owner) return -1;
    for (PyMethodDef& definition : function_definitions) {
        // Self is null, which both functions accept because they ignore their first argument.
        owned_ref function = owned_ref::steal(PyCFunction_NewEx(&definition, nullptr, owner.get()));
        // PyModule_AddObjectRef takes its own reference, so `function` still releases the one it
        // holds, on success and on failure.
        if (!function || PyModule_AddObjectRef(module, definition.ml_name, function.get()) < 0) return -1;
    }
    return 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    // The drawing functions it calls live in a module of one interpreter per process.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

// The method table is null because exec_module adds the functions; size 0 means no per-module
// state.
PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "_public",
    "The public drawing functions of vestra_ui.fast.shapes, which re-exports them.",
    0,
    nullptr,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace vestra::shapes::public_api

// Returns the definition, not a module: the import system creates the module and then runs the
// slots.
PyMODINIT_FUNC PyInit__public() { return PyModuleDef_Init(&vestra::shapes::public_api::definition); }
