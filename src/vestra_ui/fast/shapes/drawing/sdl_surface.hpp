// A reference on the SDL surface under a pygame.Surface, which keeps its pixel memory alive while
// it is painted without the interpreter lock. Without it, any call another thread makes meanwhile
// may free that memory, however the Python-level view is held: display.set_mode or display.quit
// on the display surface, Surface.__init__ on the target, the interpreter's exit.
//
// SDL2 surfaces carry a reference count that SDL_FreeSurface honours: raising it makes every free
// in between a mere decrement, and the surface is freed by the last release, ours. The surface is
// reached as pygame's C modules reach it (the Surface object's struct begins with the SDL_Surface
// pointer), and is trusted only when every check passes: SDL 2, pygame's own Surface type, and the
// surface's size, pitch and pixels equal to those of the view the call holds. Surfaces whose
// pixels the surface does not own (subsurfaces, the display surface, surfaces made over a buffer)
// or whose pixels are only valid while locked (RLE) are refused: a reference would not keep their
// memory alive. A refused surface is painted with the interpreter lock held.
//
// The same checks let a call read a surface's format, clip rectangle, size, pitch and pixels
// straight from the SDL surface in place of its methods: only for pygame's own Surface type (a
// subclass may answer those methods otherwise), only once the fields read have been found to
// agree with what the methods and a view give on surfaces made for the purpose, and never for an
// RLE surface. Any other surface is read through its methods.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace vestra::shapes::drawing {

struct sdl_surface;  // SDL2's SDL_Surface, laid out in sdl_surface.cpp

// The pixel memory a call holds: through the surface's view, or read from its SDL surface.
struct viewed_pixels {
    void* origin;
    Py_ssize_t width, height, pitch;
};

// What a surface's methods would give, read from its SDL surface.
struct surface_fields {
    int bits_per_pixel, bytes_per_pixel;
    std::uint32_t masks[4];  // red, green, blue, alpha
    int width, height, pitch;
    void* pixels;
    int clip_x, clip_y, clip_w, clip_h;
    // The surface allocated its pixels itself and frees them (no subsurface, no display surface,
    // no surface over a buffer): they stay where they are until it is freed or re-initialised,
    // and locking it would only count.
    bool owns_pixels;
};

// Interpreter lock held. True with `out` filled when the fields of `surface` may be read
// directly (see above); false with no exception set otherwise.
bool read_surface_fields(PyObject* surface, surface_fields* out);

class sdl_surface_ref {
public:
    sdl_surface_ref() = default;
    sdl_surface_ref(const sdl_surface_ref&) = delete;
    sdl_surface_ref& operator=(const sdl_surface_ref&) = delete;
    // Releasing may free the surface; in the unwind that ends the thread at exit (no lock) the
    // reference is leaked instead (see shell/interpreter_lock.hpp).
    ~sdl_surface_ref() noexcept(false);

    // Interpreter lock held. Takes a reference when the checks above pass; false otherwise, with
    // no exception set (the call then keeps the lock while it paints).
    bool take(PyObject* surface, const viewed_pixels& view);
    // Interpreter lock held. Drops the reference, if one is held.
    void release();

private:
    sdl_surface* surface_ = nullptr;
};

}  // namespace vestra::shapes::drawing
