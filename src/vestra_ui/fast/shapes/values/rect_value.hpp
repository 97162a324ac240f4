// Rects as pygame code writes them, read natively as four doubles, in the forms pygame.draw.rect
// reads and with its exception types; messages name the argument.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes::values {

struct rect_f {
    double x, y, w, h;
};

// How many `.rect` attributes and 1-item tuples parse_rect follows inside one another: enough
// for any real nesting, and a `.rect` that returns its own object ends in a TypeError.
inline constexpr int most_rect_nesting = 64;

// Interpreter lock held. As pygame reads a rect:
//  * a pygame Rect or FRect;
//  * a sequence (x, y, w, h) or ((x, y), (w, h)) of numbers (bytes and NumPy arrays too, but no
//    str), or a tuple of 1 item that is a rect;
//  * an object whose `rect` attribute is a rect, or a method returning one.
// A number is an int (a bool too), a float or anything with __index__ (as NumPy's integers),
// and must be finite (pygame draws nothing for a NaN or an infinity; these are refused).
// TypeError for anything else, a wrong length or an int past the double range, or when reading
// raised (that error becomes the cause); ValueError for a number that is not finite. False with
// the error set, naming `argument`; `out` is written only on success.
bool parse_rect(PyObject* value, const char* argument, rect_f* out);

// One number, by the rule above: "<argument> must be a number, got <type>" (TypeError),
// "<argument> must be finite, got <repr>" (ValueError), "<argument> is too large, got <int>"
// (OverflowError, as pygame gives for an int it cannot take). An error raised by __index__
// reaches the caller as it is.
bool parse_real(PyObject* value, const char* argument, double* out);

}  // namespace vestra::shapes::values
