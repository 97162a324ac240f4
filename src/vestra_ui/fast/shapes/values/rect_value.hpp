// Rects as pygame code writes them, read natively as four doubles.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::values {

struct rect_f {
    double x, y, w, h;
};

// Interpreter lock held. A pygame Rect or FRect, a sequence (x, y, w, h) or ((x, y), (w, h)) of
// real numbers, or an object with a `rect` attribute (or method) giving one of those, as pygame
// accepts. Every number must be finite. False with TypeError or ValueError naming `argument`
// on failure; `out` is written only on success.
bool parse_rect(PyObject* value, const char* argument, rect_f* out);

// One real number (an int, a float or anything with __float__ or __index__, but no str or
// bytes), finite; false with TypeError or ValueError naming `argument` otherwise:
// "<argument> must be a number, got <type>", "<argument> must be finite, got <repr>".
bool parse_real(PyObject* value, const char* argument, double* out);

}  // namespace vestra::shapes::values
