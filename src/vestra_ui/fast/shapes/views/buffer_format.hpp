// Item format check of a pixel buffer: does a struct-syntax format string describe exactly one
// 8-bit unsigned item at offset 0?
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes {

// Interpreter lock held. True when `format` describes one 'B', '?' or 'c' item at byte offset
// 0 in native or little-endian order; otherwise false with a ValueError set. A null format is
// the buffer protocol's default, "B". Never reads past the terminating NUL.
bool check_uint8_item_format(const char* format);

}  // namespace vestra::shapes
