#include "shape_call.hpp"

#include <algorithm>
#include <climits>

#include "kernels/draw/draw_shape.hpp"
#include "shell/interpreter_lock.hpp"
#include "shell/owned_ref.hpp"
#include "values/pygame_types.hpp"

namespace vestra::shapes::drawing {

namespace {

int truncated(double v) {
    // Finite by now; clamped before the conversion, which then cannot overflow.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

PyObject* new_rect(int x, int y, int w, int h) {
    const values::pygame_types* types = values::pygame_value_types();
    if (types == nullptr) return nullptr;
    owned_ref numbers[4] = {owned_ref::steal(PyLong_FromLong(x)), owned_ref::steal(PyLong_FromLong(y)),
                            owned_ref::steal(PyLong_FromLong(w)), owned_ref::steal(PyLong_FromLong(h))};
    for (const owned_ref& n : numbers) {
        if (!n) return nullptr;
    }
    PyObject* args[4] = {numbers[0].get(), numbers[1].get(), numbers[2].get(), numbers[3].get()};
    return PyObject_Vectorcall(types->rect, args, 4, nullptr);
}

}  // namespace

PyObject* paint_shape(PyObject* surface, const color_argument& color,
                      const kernels::draw::shape* shape, double at_x, double at_y) {
    PyObject* const nothing = nullptr;
    pixel_format format{};
    if (!read_pixel_format(surface, &format)) return nothing;
    const values::rgba8 rgba = resolve_color(color, format);
    kernels::draw::draw_result result{{0, 0, 0, 0}, false};
    if (shape != nullptr && rgba.a != 0) {
        surface_pixels pixels;
        kernels::draw::pixel_target target{};
        if (!pixels.acquire(surface, format, &target)) return nothing;
        for (std::uint8_t& byte : target.colour) byte = 0;
        target.colour[format.red] = rgba.r;
        target.colour[format.green] = rgba.g;
        target.colour[format.blue] = rgba.b;
        if (format.alpha >= 0) target.colour[format.alpha] = 255;
        // A surface whose channels are not whole bytes is painted in a 32-bit copy.
        converted_pixels copy;
        if (format.converted && !copy.allocate(*shape, target, format.packed)) return nothing;
        const kernels::draw::pixel_target& painted = format.converted ? copy.target() : target;
        // The one place the lock is let go: the kernel touches only the pixel memory and numbers.
        run_without_interpreter_lock([&]() noexcept {
            copy.read();
            result = kernels::draw::draw_shape(*shape, painted, rgba.a);
            copy.write(result.changed);
        });
        if (result.out_of_memory) return PyErr_NoMemory();
    }
    const kernels::draw::changed_box& c = result.changed;
    if (c.x1 <= c.x0) return new_rect(truncated(at_x), truncated(at_y), 0, 0);
    return new_rect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
}

}  // namespace vestra::shapes::drawing
