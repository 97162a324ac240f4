// A surface's pixels held for painting, and the painting itself: without the interpreter lock
// when the surface's memory can be kept alive meanwhile (sdl_surface.hpp), with it otherwise.
//
// Paint onto the same memory is serialised: each call claims the bytes it may write (the
// surface's rows) and waits, without the interpreter lock, until no other call is writing any of
// them; calls onto different surfaces run in parallel. A subsurface, painted with the lock held,
// still waits for a call painting its parent without it.
//
// A forked child has only the thread that forked, and never runs the other threads' calls to
// their end: the views those calls held (each keeps its surface locked) and their references are
// let go in the child, and their claims forgotten.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "kernels/draw/pixel_target.hpp"
#include "sdl_surface.hpp"
#include "shell/interpreter_lock.hpp"
#include "surface_pixels.hpp"

namespace vestra::shapes::drawing {

// The bytes one call may write, while it claims them.
struct pixel_claim {
    const std::uint8_t* begin;
    const std::uint8_t* end;
    pixel_claim* next;
};

// Waits until no other claim overlaps `claim`, then records it; and drops it, waking the
// waiters. Without the interpreter lock, or with it for a claim that never waits on Python.
void claim_pixels(pixel_claim* claim) noexcept;
void drop_claim(pixel_claim* claim) noexcept;

// What a call holds: the pixels (a view, where one is taken) and the reference. On the heap
// for a call that may paint without the lock, and listed while it does, so that a forked child
// can let go what the other threads held; within the call's held_pixels otherwise.
struct held_record {
    sdl_surface_ref reference;  // released after the view, which unlocks the surface
    surface_pixels pixels;
    held_record* previous = nullptr;
    held_record* next = nullptr;
};

class held_pixels {
public:
    held_pixels() = default;
    held_pixels(const held_pixels&) = delete;
    held_pixels& operator=(const held_pixels&) = delete;
    // Interpreter lock held, or the unwind that ends the thread at exit (all is leaked then).
    ~held_pixels() noexcept(false);

    // Interpreter lock held. As surface_pixels::acquire, and decides how the call paints:
    // without the lock only where `may_let_go` (work too small keeps it) and the memory can be
    // kept alive.
    bool acquire(PyObject* surface, const pixel_format& format, kernels::draw::pixel_target* target,
                 bool may_let_go = true);

    // Interpreter lock held on entry and on return. Runs `work` (noexcept, touching only the
    // pixels) once the call's claim is granted.
    template <typename Work>
    void paint(Work&& work) {
        pixel_claim claim{begin_, end_, nullptr};
        if (without_lock_) {
            run_without_interpreter_lock([&]() noexcept {
                claim_pixels(&claim);
                work();
                drop_claim(&claim);
            });
        } else {
            // Waits, if at all, for calls painting without the lock, which need nothing to end.
            claim_pixels(&claim);
            work();
            drop_claim(&claim);
        }
    }

private:
    held_record* record_ = nullptr;  // &local_, or on the heap
    held_record local_;
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool without_lock_ = false;
};

}  // namespace vestra::shapes::drawing
