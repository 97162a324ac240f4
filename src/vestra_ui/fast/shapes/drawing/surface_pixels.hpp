// The pixels of a pygame.Surface as the draw kernels take them: its memory through the buffer of
// `get_view('2')` (which also keeps the surface locked while it is held), the pixel format from
// its masks, and its clip rectangle. Where sdl_surface.hpp allows it, the same are read from the
// SDL surface: the same values, the same bytes written, a few method calls fewer.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "converted_pixels.hpp"
#include "sdl_surface.hpp"
#include "kernels/draw/pixel_target.hpp"
#include "values/color_value.hpp"

namespace vestra::shapes::drawing {

// Where the channels sit in a pixel, from the surface's masks. A surface whose channels are not
// whole bytes of a 24- or 32-bit pixel is `converted`: drawn through a 32-bit copy
// (converted_pixels.hpp), the byte positions being the copy's.
struct pixel_format {
    int bytes_per_pixel = 0;       // of the surface's pixels: 3 or 4, 1 to 4 when converted
    int red = 0, green = 0, blue = 0, alpha = -1;  // byte positions; alpha -1 without per-pixel alpha
    int unused = -1;               // byte position of an unused byte, or -1
    bool converted = false;
    packed_format packed;          // when converted (default-initialised: see packed_format)
};

// Interpreter lock held. False with TypeError set when `surface` is not a pygame.Surface.
bool check_surface(PyObject* surface);

// Interpreter lock held. Reads the surface's depth and masks (and an 8-bit surface's palette);
// false with TypeError (not a surface) or ValueError (a depth or channels that cannot be drawn)
// set.
bool read_pixel_format(PyObject* surface, pixel_format* out);

// The colour of a mapped int, as the surface's format reads it (no per-pixel alpha: opaque).
values::rgba8 unmap_color(const pixel_format& format, std::uint32_t mapped);

// The surface's pixel memory, held from `acquire` until destruction: the view object and its
// buffer. Not copyable; releases both on every path.
class surface_pixels {
public:
    surface_pixels() = default;
    surface_pixels(const surface_pixels&) = delete;
    surface_pixels& operator=(const surface_pixels&) = delete;
    // Releasing the buffer runs pygame's code, and dropping the view may run Python code: not
    // noexcept (see shell/interpreter_lock.hpp).
    ~surface_pixels() noexcept(false);

    // Interpreter lock held. Takes the view and its buffer and fills `target` (origin, pitch,
    // clip rectangle and layout; the paint bytes are left to the caller). False with an
    // exception set on failure. A call that keeps the interpreter lock until it lets the pixels
    // go, painting between, gives `painted_holding_lock`: a surface read from its SDL surface that
    // owns its pixels then needs no view, as no other code can see it locked or not meanwhile
    // and its pixels stay where they are.
    bool acquire(PyObject* surface, const pixel_format& format, kernels::draw::pixel_target* target,
                 bool painted_holding_lock = false);

    // The pixel memory held, once acquired.
    const viewed_pixels& pixels() const noexcept { return pixels_; }

private:
    // Through the view, the clip rectangle from get_clip().
    bool acquire_view(PyObject* surface, int bytes_per_pixel, long clip[4]);

    PyObject* view_ = nullptr;
    Py_buffer buffer_{};
    bool buffer_held_ = false;
    viewed_pixels pixels_{};
};

}  // namespace vestra::shapes::drawing
