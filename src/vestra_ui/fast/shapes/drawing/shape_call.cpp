#include "shape_call.hpp"

#include <algorithm>
#include <climits>

#include "held_pixels.hpp"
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

PyObject* new_rect(int x, int y, int w, int h) { return values::new_rect(x, y, w, h); }

}  // namespace

namespace {

// The surface's format and pixels reached, `draw(target, alpha)` run on them (with the lock
// released where held_pixels may), and the Rect of the changed pixels made.
// Work below this many pixels keeps the interpreter lock: letting it go and taking it back costs
// a few microseconds as soon as another thread wants it, more than painting so few pixels (24x24
// on 4 threads ran at 0.56x the rate of one thread with the lock let go every call).
constexpr double small_work_pixels = 16384.0;

bool small_work(const kernels::draw::shape& bounds) {
    double area = 0.0;
    for (int p = 0; p < bounds.count; ++p) {
        const kernels::draw::rounded_box& b = bounds.pieces[p].outer;
        const double w = b.right - b.left, h = b.bottom - b.top;
        if (w > 0.0 && h > 0.0) area += w * h;
    }
    return area < small_work_pixels;  // an infinite area lets the lock go
}

// `bounds`: a shape whose pieces bound what `draw` paints (the pixels a converted copy holds).
template <typename Draw>
PyObject* paint_with(PyObject* surface, const color_argument& color, const kernels::draw::shape& bounds,
                     bool something, double at_x, double at_y, kernels::draw::blend_mode mode,
                     Draw&& draw) {
    PyObject* const nothing = nullptr;
    pixel_format format;  // default-initialised: its palette is not cleared
    if (!read_pixel_format(surface, &format)) return nothing;
    const values::rgba8 rgba = resolve_color(color, format);
    kernels::draw::draw_result result{{0, 0, 0, 0}, false};
    // A transparent colour paints nothing over the pixels; copied, it clears them.
    const bool paints = rgba.a != 0 || mode == kernels::draw::blend_mode::copy ||
                        (mode == kernels::draw::blend_mode::premultiplied && (rgba.r | rgba.g | rgba.b) != 0);
    if (something && paints) {
        held_pixels pixels;
        kernels::draw::pixel_target target{};
        if (!pixels.acquire(surface, format, &target, !small_work(bounds))) return nothing;
        for (std::uint8_t& byte : target.colour) byte = 0;
        target.colour[format.red] = rgba.r;
        target.colour[format.green] = rgba.g;
        target.colour[format.blue] = rgba.b;
        if (format.alpha >= 0) target.colour[format.alpha] = 255;
        // A surface whose channels are not whole bytes is painted in a 32-bit copy.
        converted_pixels copy;
        if (format.converted && !copy.allocate(bounds, target, format.packed)) return nothing;
        const kernels::draw::pixel_target& painted = format.converted ? copy.target() : target;
        // The kernel touches only the pixel memory and numbers: painted without the lock where
        // the memory is kept alive meanwhile (held_pixels.hpp).
        pixels.paint([&]() noexcept {
            copy.read();
            result = draw(painted, rgba.a);
            copy.write(result.changed);
        });
        if (result.out_of_memory) return PyErr_NoMemory();
    }
    const kernels::draw::changed_box& c = result.changed;
    if (c.x1 <= c.x0) return new_rect(truncated(at_x), truncated(at_y), 0, 0);
    return new_rect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
}

}  // namespace

PyObject* paint_shape(PyObject* surface, const color_argument& color,
                      const kernels::draw::shape* shape, double at_x, double at_y,
                      kernels::draw::blend_mode mode) {
    static constexpr kernels::draw::shape none{};
    return paint_with(surface, color, shape != nullptr ? *shape : none, shape != nullptr, at_x, at_y, mode,
                      [&](const kernels::draw::pixel_target& target, std::uint8_t alpha) noexcept {
                          return kernels::draw::draw_shape(*shape, target, alpha, mode);
                      });
}

PyObject* paint_polygons(PyObject* surface, const color_argument& color,
                         const std::vector<kernels::draw::point>& points,
                         const std::vector<std::size_t>& ends, double at_x, double at_y,
                         kernels::draw::blend_mode mode) {
    // The polygons' bounds, as one box.
    kernels::draw::shape bounds{};
    if (!points.empty()) {
        kernels::draw::rounded_box& b = bounds.pieces[0].outer;
        b = {points[0].x, points[0].y, points[0].x, points[0].y, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (const kernels::draw::point& p : points) {
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
        bounds.count = 1;
    }
    return paint_with(surface, color, bounds, !ends.empty(), at_x, at_y, mode,
                      [&](const kernels::draw::pixel_target& target, std::uint8_t alpha) noexcept {
                          return kernels::draw::draw_polygons(points.data(), ends.data(), ends.size(),
                                                              target, alpha, mode);
                      });
}

}  // namespace vestra::shapes::drawing
