// Sizes and plain numbers as the public drawing functions take them: a (width, height) pair of
// real numbers, a pygame Rect or FRect (its size), a Vector2; a radius or stroke width as any
// real number. Messages name the argument; huge integers are told apart from floats so that no
// conversion can overflow.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "shell/owned_ref.hpp"

namespace vestra::shapes::values {

inline constexpr std::int32_t int32_max = 2147483647;

// A real number read the way `numbers.Real` sees it: an Integral becomes int(value), any other
// Real float(value). `object` holds that int or float (a new reference) for messages.
struct real_number {
    bool integral = false;
    double floating = 0.0;     // when not integral
    long long integer = 0;     // when integral and in the long long range
    int overflow = 0;          // when integral: +1 or -1 past the long long range, else 0
    vestra::shapes::owned_ref object;

    // Takes over a new reference (null after a failed conversion: then false).
    bool hold(PyObject* new_reference);

    // The number within [0, int32_max] (truncated toward zero), or -1 when it is negative, NaN,
    // infinite or past that range.
    std::int64_t in_int32_range() const noexcept;
};

// TypeError "<name> must be a number, got <type>" for a bool or a non-Real value.
bool read_real(PyObject* value, const char* name, real_number* out);

struct size_wh {
    std::int32_t w, h;
};

// false with TypeError/ValueError set on failure. Reads at most 3 items of an iterable, so an
// endless one is refused. `reuse` is set when `value` is already an exact tuple of two exact ints
// in range, so that the caller can hand it on unchanged.
bool parse_size(PyObject* value, size_wh* out, bool* reuse);

}  // namespace vestra::shapes::values
