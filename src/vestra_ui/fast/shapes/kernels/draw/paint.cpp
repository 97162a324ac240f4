#include "paint.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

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
    const double scaled = v * 255.0 + 0.5;
    if (!(scaled >= 1.0)) return 0;  // NaN too, though the callers never make one
    if (!(scaled < 255.0)) return 255;
    return static_cast<std::uint8_t>(scaled);  // in [1, 255): truncation is the floor
}

}  // namespace

namespace {

// The colour at position t of a gradient's stops.
[[gnu::always_inline]] inline premultiplied_colour colour_at(const gradient_stop* s, int last, double t) noexcept {
    if (std::isnan(t) || t < s[0].offset) return s[0].colour;
    if (t >= s[last].offset) return s[last].colour;
    int k = 0;  // the last stop at or before t; one after it lies beyond t
    while (s[k + 1].offset <= t) ++k;
    return between(s[k].colour, s[k + 1].colour, (t - s[k].offset) / (s[k + 1].offset - s[k].offset));
}

}  // namespace

premultiplied_colour paint_colour_at(const paint& p, double x, double y) noexcept {
    if (p.kind == paint_kind::solid) return p.solid;
    const int last = p.count - 1;
    if (p.kind == paint_kind::linear) {
        const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;
        const double length2 = dx * dx + dy * dy;
        if (!(length2 > 0.0)) return p.stops[last].colour;
        return colour_at(p.stops, last, ((x - p.x0) * dx + (y - p.y0) * dy) / length2);
    }
    if (!(p.x1 > 0.0)) return p.stops[last].colour;
    const double ox = x - p.x0, oy = y - p.y0;
    return colour_at(p.stops, last, std::sqrt(ox * ox + oy * oy) / p.x1);
}

void paint_row(const paint& p, std::int32_t y, std::int32_t x, std::int32_t n, premultiplied_colour* out) noexcept {
    const double cy = y + 0.5;
    if (variation_of(p) == paint_variation::rows_alike) {
        const premultiplied_colour c = paint_colour_at(p, x + 0.5, cy);
        for (std::int32_t i = 0; i < n; ++i) out[i] = c;
        return;
    }
    // The same sums as paint_colour_at's, the row's share of them made once.
    const int last = p.count - 1;
    if (p.kind == paint_kind::linear) {
        const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;
        const double length2 = dx * dx + dy * dy;
        const double down = (cy - p.y0) * dy;
        for (std::int32_t i = 0; i < n; ++i) {
            const double along = (x + i + 0.5 - p.x0) * dx;
            out[i] = colour_at(p.stops, last, (along + down) / length2);
        }
        return;
    }
    const double oy = cy - p.y0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double ox = x + i + 0.5 - p.x0;
        out[i] = colour_at(p.stops, last, std::sqrt(ox * ox + oy * oy) / p.x1);
    }
}

paint_variation variation_of(const paint& p) noexcept {
    if (p.kind == paint_kind::solid || p.count == 1) return paint_variation::rows_alike;
    if (p.kind == paint_kind::radial) return p.x1 > 0.0 ? paint_variation::everywhere : paint_variation::rows_alike;
    const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;
    if (!(dx * dx + dy * dy > 0.0) || dx == 0.0) return paint_variation::rows_alike;
    return dy == 0.0 ? paint_variation::columns_alike : paint_variation::everywhere;
}

bool opaque(const paint& p) noexcept {
    if (p.kind == paint_kind::solid) return p.solid.alpha == 1.0;
    for (int k = 0; k < p.count; ++k) {
        if (p.stops[k].colour.alpha != 1.0) return false;
    }
    return true;
}

void opaque_bytes(const premultiplied_colour& c, const pixel_target& t, std::uint8_t out[4]) noexcept {
    for (int b = 0; b < 4; ++b) out[b] = to_byte(c.channel[b]);
    if (t.alpha_byte >= 0) out[t.alpha_byte] = 255;
    if (t.unused_byte >= 0) out[t.unused_byte] = 0;
}

namespace {

// An opaque gradient's pixels along a row, position by position (`position(i)` gives pixel i's),
// each byte the colour's channel rounded as to_byte rounds it: the colour of a position is
// colour_at's, reckoned on its three channels alone (an opaque colour's alpha is 1).
template <int step, typename Position>
[[gnu::always_inline]] inline void store_positions(const paint& p, const pixel_target& t, std::int32_t n,
                                                    std::uint8_t* first, Position position) noexcept {
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    int channels[3] = {0, 1, 2}, used = 0;
    for (int b = 0; b < 4 && used < 3; ++b) {
        if (b != t.alpha_byte && b != t.unused_byte && b < t.bytes_per_pixel) channels[used++] = b;
    }
    // The pixel is made as a word in a register: bytes stored one by one and read back as a word
    // would stall the store's forwarding on every pixel.
    // Byte b of the pixel is the word's bits at this shift, in the machine's byte order.
    auto shift = [](int b) { return std::endian::native == std::endian::little ? 8 * b : 8 * (3 - b); };
    const std::uint32_t fixed = t.alpha_byte >= 0 ? 0xFFu << shift(t.alpha_byte) : 0u;
    int k = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double at = position(i);
        std::uint32_t word = fixed;
        if (std::isnan(at) || at < s[0].offset || at >= s[last].offset) {
            const premultiplied_colour& c = std::isnan(at) || at < s[0].offset ? s[0].colour : s[last].colour;
            for (const int b : channels) word |= std::uint32_t{to_byte(c.channel[b])} << shift(b);
        } else {
            // The last stop at or before the position, from the previous pixel's.
            while (k > 0 && s[k].offset > at) --k;
            while (s[k + 1].offset <= at) ++k;
            const double f = (at - s[k].offset) / (s[k + 1].offset - s[k].offset);
            const premultiplied_colour &a = s[k].colour, &b = s[k + 1].colour;
            for (const int c : channels) {
                word |= std::uint32_t{to_byte(a.channel[c] + (b.channel[c] - a.channel[c]) * f)} << shift(c);
            }
        }
        std::memcpy(first + step * static_cast<std::ptrdiff_t>(i), &word, step);
    }
}

// Which part of the stops position t falls in: -1 before the first, `last` at or after the
// last, else the last stop at or before it (as colour_at chooses).
int part_of(const gradient_stop* s, int last, double t) noexcept {
    if (std::isnan(t) || t < s[0].offset) return -1;
    if (t >= s[last].offset) return last;
    int k = 0;
    while (s[k + 1].offset <= t) ++k;
    return k;
}

// A linear gradient's opaque pixels along a row. Its position is linear in the pixel, so the
// pixels of each part of the stops form one run, found by solving for where the position meets
// the next offset and settled by the exact position of the pixels either side; within a run the
// interpolation fraction is linear in the pixel too, and the colours are made without a division
// or a search per pixel (a loop the compiler can run in vector lanes).
template <int step>
void store_linear(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                  std::uint8_t* first) noexcept {
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;  // dx != 0 here: otherwise rows are alike
    const double length2 = dx * dx + dy * dy;
    const double base = (x + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy;
    auto position = [&](std::int32_t i) { return ((x + i + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy) / length2; };
    int channels[3] = {0, 1, 2}, used = 0;
    for (int b = 0; b < 4 && used < 3; ++b) {
        if (b != t.alpha_byte && b != t.unused_byte && b < t.bytes_per_pixel) channels[used++] = b;
    }
    auto shift = [](int b) { return std::endian::native == std::endian::little ? 8 * b : 8 * (3 - b); };
    const std::uint32_t fixed = t.alpha_byte >= 0 ? 0xFFu << shift(t.alpha_byte) : 0u;
    std::int32_t i = 0;
    while (i < n) {
        const int k = part_of(s, last, position(i));
        // The offset where the part ends, in the direction the position moves.
        const bool rising = dx > 0.0;
        const bool bounded = rising ? k < last : k >= 0;
        std::int32_t end = n;
        if (bounded) {
            const double offset = rising ? s[k + 1 > last ? last : k + 1].offset : s[k < 0 ? 0 : k].offset;
            const double at = (offset * length2 - base) / dx;  // where position(i) == offset
            end = at < static_cast<double>(i + 1) ? i + 1 : at > static_cast<double>(n) ? n
                                                                 : static_cast<std::int32_t>(std::ceil(at));
            while (end > i + 1 && part_of(s, last, position(end - 1)) != k) --end;
            while (end < n && part_of(s, last, position(end)) == k) ++end;
        }
        std::uint8_t* out = first + step * static_cast<std::ptrdiff_t>(i);
        if (k < 0 || k == last) {
            const premultiplied_colour& c = k < 0 ? s[0].colour : s[last].colour;
            std::uint32_t word = fixed;
            for (const int b : channels) word |= std::uint32_t{to_byte(c.channel[b])} << shift(b);
            for (std::int32_t j = i; j < end; ++j, out += step) std::memcpy(out, &word, step);
        } else {
            const double span = s[k + 1].offset - s[k].offset;
            const double f0 = (position(i) - s[k].offset) / span, df = dx / length2 / span;
            double from[3], by[3];
            for (int c = 0; c < 3; ++c) {
                from[c] = s[k].colour.channel[channels[c]];
                by[c] = s[k + 1].colour.channel[channels[c]] - from[c];
            }
            // Every pixel has its three colour channels (24 bits, or 32 with an alpha or unused byte).
            const int s0 = shift(channels[0]), s1 = shift(channels[1]), s2 = shift(channels[2]);
            auto byte = [](double v) {  // to_byte's rounding, branch-free: v is finite here
                return static_cast<std::uint32_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0));
            };
            for (std::int32_t j = i; j < end; ++j, out += step) {
                const double f = f0 + (j - i) * df;
                const std::uint32_t word = fixed | byte(from[0] + by[0] * f) << s0 | byte(from[1] + by[1] * f) << s1 |
                                           byte(from[2] + by[2] * f) << s2;
                std::memcpy(out, &word, step);
            }
        }
        i = end;
    }
}

template <int step>
void store_opaque(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                  std::uint8_t* first) noexcept {
    const double cy = y + 0.5;
    if (p.kind == paint_kind::linear) {
        store_linear<step>(p, t, y, x, n, first);
        return;
    }
    const double oy = cy - p.y0;
    store_positions<step>(p, t, n, first, [&](std::int32_t i) {
        const double ox = x + i + 0.5 - p.x0;
        return std::sqrt(ox * ox + oy * oy) / p.x1;
    });
}

}  // namespace

void store_opaque_row(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                      premultiplied_colour* scratch, std::uint8_t* first) noexcept {
    if (variation_of(p) == paint_variation::rows_alike) {
        // One colour along the row.
        paint_row(p, y, x, 1, scratch);
        std::uint8_t bytes[4];
        opaque_bytes(scratch[0], t, bytes);
        for (std::int32_t i = 0; i < n; ++i) std::memcpy(first + t.bytes_per_pixel * static_cast<std::ptrdiff_t>(i), bytes, static_cast<std::size_t>(t.bytes_per_pixel));
        return;
    }
    if (t.bytes_per_pixel == 4) {
        store_opaque<4>(p, t, y, x, n, first);
    } else {
        store_opaque<3>(p, t, y, x, n, first);
    }
}

void composite_pixel(const pixel_target& t, std::uint8_t* p, std::uint32_t ring, std::uint32_t inner,
                     const premultiplied_colour& border, const premultiplied_colour& fill,
                     blend_mode mode) noexcept {
    if (ring + inner == 0) return;
    constexpr double per_byte = 1.0 / 255.0;
    const double r = ring * per_byte, i = inner * per_byte;
    const double a = border.alpha * r + fill.alpha * i;
    const int n = t.bytes_per_pixel;
    if (mode == blend_mode::copy) {
        const double keep = 1.0 - (r + i);
        // A paint's straight colour: its premultiplied channels over its alpha (0 where clear).
        const double br = border.alpha > 0.0 ? r / border.alpha : 0.0;
        const double fr = fill.alpha > 0.0 ? i / fill.alpha : 0.0;
        for (int b = 0; b < n; ++b) {
            const double paint = b == t.alpha_byte ? a : border.channel[b] * br + fill.channel[b] * fr;
            p[b] = to_byte(p[b] * per_byte * keep + paint);
        }
    } else if (mode == blend_mode::premultiplied) {
        const double keep = 1.0 - a;
        for (int b = 0; b < n; ++b) {
            const double s = b == t.alpha_byte ? a : border.channel[b] * r + fill.channel[b] * i;
            p[b] = to_byte(s + p[b] * per_byte * keep);
        }
    } else {
        if (!(a > 0.0)) return;
        const double dA = t.alpha_byte >= 0 ? p[t.alpha_byte] * per_byte : 1.0;
        const double kept = dA * (1.0 - a);  // the pixel's own share
        const double total = a + kept;        // > 0
        const double scale = 1.0 / total;
        for (int b = 0; b < n; ++b) {
            if (b == t.alpha_byte) continue;
            const double s = border.channel[b] * r + fill.channel[b] * i;
            p[b] = to_byte((s + p[b] * per_byte * kept) * scale);
        }
        if (t.alpha_byte >= 0) p[t.alpha_byte] = to_byte(total);
    }
    if (t.unused_byte >= 0) p[t.unused_byte] = 0;
}

}  // namespace vestra::kernels::draw
