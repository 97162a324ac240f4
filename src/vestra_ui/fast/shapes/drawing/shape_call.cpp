#include "shape_call.hpp"

#include <algorithm>
#include <climits>

#include "gradient_paint.hpp"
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

// A colour or gradient argument as the kernels paint it, in the surface's format. Left
// uninitialised until resolve_paint fills it: clearing its hundred-odd bytes twice a call was a
// measurable part of a small draw's cost.
struct resolved_paint {
    kernels::draw::paint paint;
    std::vector<kernels::draw::gradient_stop> stops;
};

void resolve_paint(const color_argument& color, const pixel_format& format, kernels::draw::blend_mode mode,
                   resolved_paint* out) {
    const bool premultiplied = mode == kernels::draw::blend_mode::premultiplied;
    if (color.gradient != nullptr) {
        out->paint = resolve_gradient(*color.gradient, format, premultiplied, out->stops);
        return;
    }
    const values::rgba8 rgba = resolve_color(color, format);
    kernels::draw::paint& p = out->paint;
    p.kind = kernels::draw::paint_kind::solid;
    p.x0 = p.y0 = p.x1 = p.y1 = 0.0;
    p.stops = nullptr;
    p.count = 0;
    for (std::uint8_t& byte : p.bytes) byte = 0;
    p.bytes[format.red] = rgba.r;
    p.bytes[format.green] = rgba.g;
    p.bytes[format.blue] = rgba.b;
    if (format.alpha >= 0) p.bytes[format.alpha] = 255;
    p.alpha = rgba.a;
    const double alpha = rgba.a / 255.0;
    const double scale = premultiplied ? 1.0 / 255.0 : alpha / 255.0;
    p.solid = {{0.0, 0.0, 0.0, 0.0}, alpha};
    p.solid.channel[format.red] = rgba.r * scale;
    p.solid.channel[format.green] = rgba.g * scale;
    p.solid.channel[format.blue] = rgba.b * scale;
}

// Whether painting in `p` can change a pixel: a transparent colour paints nothing over the
// pixels; copied, it clears them.
bool paints(const kernels::draw::paint& p, kernels::draw::blend_mode mode) {
    using kernels::draw::blend_mode;
    if (p.kind != kernels::draw::paint_kind::solid) return true;
    const double channels = p.solid.channel[0] + p.solid.channel[1] + p.solid.channel[2] + p.solid.channel[3];
    return p.alpha != 0 || mode == blend_mode::copy || (mode == blend_mode::premultiplied && channels > 0.0);
}

// `bounds`: a shape whose pieces bound what `draw` paints (the pixels a converted copy holds).
// `border` (or null): the border's paint, for `draw` to paint over the shape's ring.
template <typename Draw>
PyObject* paint_with(PyObject* surface, const color_argument& color, const color_argument* border,
                     const kernels::draw::shape& bounds, bool something, double at_x, double at_y,
                     kernels::draw::blend_mode mode, Draw&& draw) {
    PyObject* const nothing = nullptr;
    pixel_format format;  // default-initialised: its palette is not cleared
    if (!read_pixel_format(surface, &format)) return nothing;
    resolved_paint fill, edge;
    resolve_paint(color, format, mode, &fill);
    if (border != nullptr) resolve_paint(*border, format, mode, &edge);
    kernels::draw::draw_result result{{0, 0, 0, 0}, false};
    if (something && (paints(fill.paint, mode) || (border != nullptr && paints(edge.paint, mode)))) {
        held_pixels pixels;
        kernels::draw::pixel_target target{};
        if (!pixels.acquire(surface, format, &target, !small_work(bounds))) return nothing;
        for (int b = 0; b < 4; ++b) target.colour[b] = fill.paint.bytes[b];
        // A surface whose channels are not whole bytes is painted in a 32-bit copy.
        converted_pixels copy;
        // A border's fill paints the pieces' holes too.
        if (format.converted && !copy.allocate(bounds, target, format.packed, border != nullptr)) return nothing;
        const kernels::draw::pixel_target& painted = format.converted ? copy.target() : target;
        const kernels::draw::paint* const edge_paint = border != nullptr ? &edge.paint : nullptr;
        // The kernel touches only the pixel memory and numbers: painted without the lock where
        // the memory is kept alive meanwhile (held_pixels.hpp).
        pixels.paint([&]() noexcept {
            copy.read();
            result = draw(painted, fill.paint, edge_paint);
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
                      kernels::draw::blend_mode mode, const color_argument* border) {
    static constexpr kernels::draw::shape none{};
    return paint_with(surface, color, border, shape != nullptr ? *shape : none, shape != nullptr, at_x, at_y, mode,
                      [&](const kernels::draw::pixel_target& target, const kernels::draw::paint& fill,
                          const kernels::draw::paint* edge) noexcept {
                          return kernels::draw::draw_painted_shape(*shape, target, fill, edge, mode);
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
    return paint_with(surface, color, nullptr, bounds, !ends.empty(), at_x, at_y, mode,
                      [&](const kernels::draw::pixel_target& target, const kernels::draw::paint& fill,
                          const kernels::draw::paint*) noexcept {
                          return kernels::draw::draw_painted_polygons(points.data(), ends.data(), ends.size(),
                                                                      target, fill, mode);
                      });
}

PyObject* paint_drawn(PyObject* surface, const color_argument& color, const kernels::draw::shape& bounds,
                      double at_x, double at_y, kernels::draw::blend_mode mode, draw_function draw,
                      const void* context) {
    return paint_with(surface, color, nullptr, bounds, true, at_x, at_y, mode,
                      [&](const kernels::draw::pixel_target& target, const kernels::draw::paint& fill,
                          const kernels::draw::paint*) noexcept { return draw(context, target, fill); });
}

}  // namespace vestra::shapes::drawing
