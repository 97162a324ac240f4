// Colours as pygame code writes them, read natively as pygame.Color reads them: the same forms
// taken, the same refused with the same exception types, each message naming the argument.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes::values {

struct rgba8 {
    std::uint8_t r, g, b, a;
};

// Interpreter lock held. Any colour but an int (whose reading depends on the caller: a mapped
// pixel value for drawing onto a surface, 0xRRGGBBAA for parse_packed_color):
//  * a pygame.Color (all four channels, whatever its length);
//  * a colour name or "#rrggbb[aa]" / "0xrrggbb[aa]" text, looked up through pygame.Color(name);
//  * a sequence (len and indexing, as bytes, lists, tuples, Vector3 and NumPy arrays have) of 3
//    or 4 numbers, 3 meaning alpha 255. A channel is what int() makes of a number (a float
//    truncates toward zero, a bool is 0 or 1), and must then be from 0 to 255.
// TypeError for anything else (an iterator, a set, a dict, a float, None); ValueError for a
// sequence of another length, a channel that is no number or out of range, an unknown name, or
// a sequence whose reading raised (that error becomes the cause). False with the error set;
// `out` is written only on success.
bool parse_color(PyObject* value, rgba8* out);

// An int as pygame.Color(int) reads it: 0xRRGGBBAA, from 0 to 0xFFFFFFFF (ValueError otherwise;
// a bool is 0 or 1, as for pygame). `integer` must pass PyLong_Check.
bool parse_packed_color(PyObject* integer, rgba8* out);

}  // namespace vestra::shapes::values
