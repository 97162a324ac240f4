// Colours as pygame code writes them, read natively with the messages of the package's Python
// argument helpers, so that a caller moving over to this unit keeps every message.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace vestra::shapes::values {

struct rgba8 {
    std::uint8_t r, g, b, a;
};

// Interpreter lock held. A pygame.Color, a colour name pygame knows (looked up through
// pygame.Color(name)), or a sequence or iterable of 3 or 4 integer channels 0..255 (3 means
// alpha 255). Reads at most 5 items of an iterable, so an endless one is refused. False with
// TypeError or ValueError set on failure; `out` is written only on success.
bool parse_color(PyObject* value, rgba8* out);

}  // namespace vestra::shapes::values
