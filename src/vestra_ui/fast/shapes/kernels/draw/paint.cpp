#include "paint.hpp"

#include <cmath>

namespace vestra::kernels::draw {

namespace {

premultiplied_colour between(const premultiplied_colour& a, const premultiplied_colour& b, double f) noexcept {
    premultiplied_colour c{};
    for (int k = 0; k < 4; ++k) c.channel[k] = a.channel[k] + (b.channel[k] - a.channel[k]) * f;
    c.alpha = a.alpha + (b.alpha - a.alpha) * f;
    return c;
}

// v in [0, 1] (or a little beyond, from rounding) to the nearest byte.
std::uint8_t to_byte(double v) noexcept {
    const double scaled = std::floor(v * 255.0 + 0.5);
    if (!(scaled > 0.0)) return 0;  // NaN too, though the callers never make one
    if (!(scaled < 255.0)) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

premultiplied_colour paint_colour_at(const paint& p, double x, double y) noexcept {
    if (p.kind == paint_kind::solid) return p.solid;
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    double t = 0.0;
    if (p.kind == paint_kind::linear) {
        const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;
        const double length2 = dx * dx + dy * dy;
        if (!(length2 > 0.0)) return s[last].colour;
        t = ((x - p.x0) * dx + (y - p.y0) * dy) / length2;
    } else {
        if (!(p.x1 > 0.0)) return s[last].colour;
        t = std::hypot(x - p.x0, y - p.y0) / p.x1;
    }
    if (std::isnan(t) || t < s[0].offset) return s[0].colour;
    if (t >= s[last].offset) return s[last].colour;
    int k = 0;  // the last stop at or before t; one after it lies beyond t
    while (s[k + 1].offset <= t) ++k;
    return between(s[k].colour, s[k + 1].colour, (t - s[k].offset) / (s[k + 1].offset - s[k].offset));
}

void composite_pixel(const pixel_target& t, std::uint8_t* p, std::uint32_t ring, std::uint32_t inner,
                     const premultiplied_colour& border, const premultiplied_colour& fill,
                     blend_mode mode) noexcept {
    if (ring + inner == 0) return;
    const double r = ring / 255.0, i = inner / 255.0;
    const double a = border.alpha * r + fill.alpha * i;
    const int n = t.bytes_per_pixel;
    const double dA = t.alpha_byte >= 0 ? p[t.alpha_byte] / 255.0 : 1.0;
    if (mode == blend_mode::copy) {
        const double keep = 1.0 - (r + i);
        // A paint's straight colour: its premultiplied channels over its alpha (0 where clear).
        const double br = border.alpha > 0.0 ? r / border.alpha : 0.0;
        const double fr = fill.alpha > 0.0 ? i / fill.alpha : 0.0;
        for (int b = 0; b < n; ++b) {
            const double paint = b == t.alpha_byte ? a : border.channel[b] * br + fill.channel[b] * fr;
            p[b] = to_byte(p[b] / 255.0 * keep + paint);
        }
    } else if (mode == blend_mode::premultiplied) {
        for (int b = 0; b < n; ++b) {
            const double s = b == t.alpha_byte ? a : border.channel[b] * r + fill.channel[b] * i;
            p[b] = to_byte(s + p[b] / 255.0 * (1.0 - a));
        }
    } else {
        if (!(a > 0.0)) return;
        const double kept = dA * (1.0 - a);  // the pixel's own share
        const double total = a + kept;        // > 0
        for (int b = 0; b < n; ++b) {
            if (b == t.alpha_byte) continue;
            const double s = border.channel[b] * r + fill.channel[b] * i;
            p[b] = to_byte((s + p[b] / 255.0 * kept) / total);
        }
        if (t.alpha_byte >= 0) p[t.alpha_byte] = to_byte(total);
    }
    if (t.unused_byte >= 0) p[t.unused_byte] = 0;
}

}  // namespace vestra::kernels::draw
