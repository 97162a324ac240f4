// The colour argument of the public functions: a pygame.Color, a colour name pygame knows, or
// 3 or 4 integer channels from 0 to 255 (3 mean opaque).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes::public_api {

struct rgba8 {
    std::uint8_t r, g, b, a;
};

// false with TypeError/ValueError set on failure. Reads at most 5 items of an iterable, so an
// endless one is refused. `reuse` is set when `value` is already an exact tuple of 3 or 4 exact
// ints in range, which the native functions take as it is.
bool parse_color(PyObject* value, PyObject* color_type, rgba8* out, bool* reuse);

}  // namespace vestra::shapes::public_api
