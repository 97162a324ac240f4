#include "paint.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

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

namespace {
void linear_colours(const paint& p, std::int32_t y, std::int32_t x, std::int32_t n, premultiplied_colour* out) noexcept;
void roots_base(double* v, int n) noexcept;
}  // namespace

void paint_row(const paint& p, std::int32_t y, std::int32_t x, std::int32_t n, premultiplied_colour* out) noexcept {
    const double cy = y + 0.5;
    if (variation_of(p) == paint_variation::rows_alike) {
        const premultiplied_colour c = paint_colour_at(p, x + 0.5, cy);
        for (std::int32_t i = 0; i < n; ++i) out[i] = c;
        return;
    }
    if (p.kind == paint_kind::linear) {
        linear_colours(p, y, x, n, out);
        return;
    }
    // The same sums as paint_colour_at's, the row's share of them made once, the square roots a
    // chunk at a time in vector lanes and the part of the stops followed from pixel to pixel.
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    const double oy = cy - p.y0;
    constexpr std::int32_t chunk = 256;
    double at[chunk];
    int k = 0;
    for (std::int32_t i0 = 0; i0 < n; i0 += chunk) {
        const int m = static_cast<int>(std::min(chunk, n - i0));
        for (int u = 0; u < m; ++u) {
            const double ox = x + (i0 + u) + 0.5 - p.x0;
            at[u] = ox * ox + oy * oy;
        }
        roots_base(at, m);
        for (int u = 0; u < m; ++u) {
            const double t = at[u] / p.x1;
            premultiplied_colour& c = out[i0 + u];
            if (std::isnan(t) || t < s[0].offset) {
                c = s[0].colour;
            } else if (t >= s[last].offset) {
                c = s[last].colour;
            } else {
                // colour_at's part: the last stop at or before t
                while (k > 0 && s[k].offset > t) --k;
                while (s[k + 1].offset <= t) ++k;
                c = between(s[k].colour, s[k + 1].colour, (t - s[k].offset) / (s[k + 1].offset - s[k].offset));
            }
        }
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

// Where an opaque colour's bytes go in a pixel word: its three colour channels' byte positions
// and their shifts in the machine's byte order, over the fixed bytes (255 at the alpha byte, 0 at
// an unused one).
struct pixel_places {
    int channels[3];
    int shift[3];
    std::uint32_t fixed;
};

pixel_places places_of(const pixel_target& t) noexcept {
    auto shift = [](int b) { return std::endian::native == std::endian::little ? 8 * b : 8 * (3 - b); };
    pixel_places places{{0, 1, 2}, {0, 0, 0}, t.alpha_byte >= 0 ? 0xFFu << shift(t.alpha_byte) : 0u};
    int used = 0;
    for (int b = 0; b < 4 && used < 3; ++b) {
        if (b != t.alpha_byte && b != t.unused_byte && b < t.bytes_per_pixel) places.channels[used++] = b;
    }
    for (int c = 0; c < 3; ++c) places.shift[c] = shift(places.channels[c]);
    return places;
}

// n pixels from `out` set to a colour beyond the stops (the first's or the last's).
template <int step>
void store_end_colour(const premultiplied_colour& c, const pixel_places& places, std::uint8_t* out,
                      std::int32_t n) noexcept {
    std::uint32_t word = places.fixed;
    for (int k = 0; k < 3; ++k) word |= std::uint32_t{to_byte(c.channel[places.channels[k]])} << places.shift[k];
    for (std::int32_t j = 0; j < n; ++j, out += step) std::memcpy(out, &word, step);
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

// The first pixel from i on (within [i, n)) where `part(j)` differs from k, for a part that
// changes one way along the run: from `estimate` (where it should, possibly off by rounding or
// NaN), settled by the exact parts of the pixels either side.
template <typename Part>
[[gnu::always_inline]] inline std::int32_t run_end(std::int32_t i, std::int32_t n, int k, double estimate,
                                                   Part part) noexcept {
    std::int32_t end = !(estimate >= static_cast<double>(i + 1)) ? i + 1
                       : estimate > static_cast<double>(n)        ? n
                                                                  : static_cast<std::int32_t>(std::ceil(estimate));
    while (end > i + 1 && part(end - 1) != k) --end;
    while (end < n && part(end) == k) ++end;
    return end;
}

// A linear gradient's opaque pixels along a row. Its position is linear in the pixel, so the
// pixels of each part of the stops form one run, found by solving for where the position meets
// the next offset and settled by the exact position of the pixels either side; within a run the
// interpolation fraction is linear in the pixel too, and the colours are made without a division
// or a search per pixel (a loop the compiler can run in vector lanes).
template <int step>
[[gnu::always_inline]] inline void store_linear(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                  std::uint8_t* first) noexcept {
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;  // dx != 0 here: otherwise rows are alike
    const double length2 = dx * dx + dy * dy;
    const double base = (x + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy;
    auto position = [&](std::int32_t i) { return ((x + i + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy) / length2; };
    const pixel_places places = places_of(t);
    const int(&channels)[3] = places.channels;
    const std::uint32_t fixed = places.fixed;
    auto part = [&](std::int32_t j) { return part_of(s, last, position(j)); };
    std::int32_t i = 0;
    while (i < n) {
        const int k = part(i);
        // The offset where the part ends, in the direction the position moves, and the pixel where
        // the position meets it.
        const bool rising = dx > 0.0;
        std::int32_t end = n;
        if (rising ? k < last : k >= 0) {
            const double offset = rising ? s[k + 1].offset : s[k].offset;
            end = run_end(i, n, k, (offset * length2 - base) / dx, part);
        }
        std::uint8_t* out = first + step * static_cast<std::ptrdiff_t>(i);
        if (k < 0 || k == last) {
            store_end_colour<step>(k < 0 ? s[0].colour : s[last].colour, places, out, end - i);
        } else {
            const double span = s[k + 1].offset - s[k].offset;
            const double f0 = (position(i) - s[k].offset) / span, df = dx / length2 / span;
            double from[3], by[3];
            for (int c = 0; c < 3; ++c) {
                from[c] = s[k].colour.channel[channels[c]];
                by[c] = s[k + 1].colour.channel[channels[c]] - from[c];
            }
            // Every pixel has its three colour channels (24 bits, or 32 with an alpha or unused byte).
            const int s0 = places.shift[0], s1 = places.shift[1], s2 = places.shift[2];
            auto byte = [](double v) {  // to_byte's rounding, branch-free: v is finite here
                return static_cast<std::uint32_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0));
            };
            // A channel's value, in units of a byte and rounded up by half, is linear in the
            // pixel: start + rise x (j - i). Held in fixed point (20 bits of fraction) it is made
            // by integer sums alone, each exact, and rounded by a shift; the start and rise are
            // rounded to 2^-21, so a run of a few thousand pixels strays by less than 0.01 of a
            // byte from the sum in doubles. A rise of 256 or more (a run of one or two pixels)
            // takes the sums in doubles.
            constexpr double unit = 1048576.0;  // 2^20
            std::uint32_t start[3], rise[3];
            bool integral = true;
            for (int c = 0; c < 3; ++c) {
                const double a = (from[c] + by[c] * f0) * 255.0 + 0.5, b = by[c] * df * 255.0;
                if (!(a > -256.0 && a < 512.0 && b > -256.0 && b < 256.0)) {
                    integral = false;
                    break;
                }
                // In range: both below 2^29 in magnitude once scaled.
                start[c] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(a * unit + 0.5)));
                rise[c] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(b * unit + 0.5)));
            }
            if (integral) {
                auto level = [](std::uint32_t v) {  // the byte of a fixed-point value, clamped
                    const std::int32_t b = static_cast<std::int32_t>(v) >> 20;
                    return static_cast<std::uint32_t>(b < 0 ? 0 : b > 255 ? 255 : b);
                };
                const std::int32_t count = end - i;
                for (std::int32_t j = 0; j < count; ++j, out += step) {
                    const auto u = static_cast<std::uint32_t>(j);  // wrapping sums: exact within the run
                    const std::uint32_t word = fixed | level(start[0] + rise[0] * u) << s0 |
                                               level(start[1] + rise[1] * u) << s1 | level(start[2] + rise[2] * u) << s2;
                    std::memcpy(out, &word, step);
                }
            } else {
                for (std::int32_t j = i; j < end; ++j, out += step) {
                    const double f = f0 + (j - i) * df;
                    const std::uint32_t word = fixed | byte(from[0] + by[0] * f) << s0 |
                                               byte(from[1] + by[1] * f) << s1 | byte(from[2] + by[2] * f) << s2;
                    std::memcpy(out, &word, step);
                }
            }
        }
        i = end;
    }
}

// The square roots of v[0, n), in place, in vector lanes: the compiler keeps std::sqrt scalar,
// for its errno on a negative number (never one here). Every root is correctly rounded, so the
// bytes are the same with either.
void roots_base(double* v, int n) noexcept {
    int j = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    for (; j + 2 <= n; j += 2) _mm_storeu_pd(v + j, _mm_sqrt_pd(_mm_loadu_pd(v + j)));
#endif
    for (; j < n; ++j) v[j] = std::sqrt(v[j]);
}

#if defined(__x86_64__) && defined(__SSE2__)
[[gnu::target("avx2")]] void roots_avx2(double* v, int n) noexcept {
    int j = 0;
    for (; j + 4 <= n; j += 4) _mm256_storeu_pd(v + j, _mm256_sqrt_pd(_mm256_loadu_pd(v + j)));
    for (; j < n; ++j) v[j] = std::sqrt(v[j]);
}
#endif

// A linear gradient's colours along a row, run by run of the stops' parts as store_linear
// finds them: within a run the fraction is linear in the pixel, so no division or search is
// made per pixel (each colour a few units in the last place from paint_colour_at's).
void linear_colours(const paint& p, std::int32_t y, std::int32_t x, std::int32_t n, premultiplied_colour* out) noexcept {
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;  // dx != 0 here: otherwise rows are alike
    const double length2 = dx * dx + dy * dy;
    const double base = (x + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy;
    auto position = [&](std::int32_t i) { return ((x + i + 0.5 - p.x0) * dx + (y + 0.5 - p.y0) * dy) / length2; };
    auto part = [&](std::int32_t i) { return part_of(s, last, position(i)); };
    const bool rising = dx > 0.0;
    std::int32_t i = 0;
    while (i < n) {
        const int k = part(i);
        std::int32_t end = n;
        if (rising ? k < last : k >= 0) {
            const double offset = rising ? s[k + 1].offset : s[k].offset;
            end = run_end(i, n, k, (offset * length2 - base) / dx, part);
        }
        if (k < 0 || k == last) {
            const premultiplied_colour& c = k < 0 ? s[0].colour : s[last].colour;
            for (std::int32_t j = i; j < end; ++j) out[j] = c;
        } else {
            const double span = s[k + 1].offset - s[k].offset;
            const double f0 = (position(i) - s[k].offset) / span, df = dx / length2 / span;
            const premultiplied_colour a = s[k].colour, b = s[k + 1].colour;
            for (std::int32_t j = i; j < end; ++j) out[j] = between(a, b, f0 + (j - i) * df);
        }
        i = end;
    }
}

// A radial gradient's opaque pixels along a row. The distance from the centre falls up to the
// centre's column and rises after it, so on each side the pixels of each part of the stops form
// one run, found by solving for the column where the distance meets the part's offset and
// settled by the exact positions either side. Within a run the colours are made branch-free,
// a square root and a product per pixel and no search (loops the compiler runs in vector
// lanes).
template <int step, bool avx2>
[[gnu::always_inline]] inline void store_radial(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x,
                                                std::int32_t n, std::uint8_t* first) noexcept {
    const gradient_stop* const s = p.stops;
    const int last = p.count - 1;
    const double oy = y + 0.5 - p.y0;
    const double oy2 = oy * oy;
    const double radius = p.x1;  // > 0 here: otherwise rows are alike
    auto column = [&](std::int32_t i) { return x + i + 0.5 - p.x0; };
    auto part = [&](std::int32_t i) {
        const double ox = column(i);
        return part_of(s, last, std::sqrt(ox * ox + oy2) / radius);
    };
    const pixel_places places = places_of(t);
    const int(&channels)[3] = places.channels;
    const std::uint32_t fixed = places.fixed;
    const int s0 = places.shift[0], s1 = places.shift[1], s2 = places.shift[2];
    // Pixels [0, middle) lie left of the centre, their distance falling.
    const double centre = p.x0 - x - 0.5;  // where column(i) is 0
    std::int32_t middle = !(centre > 0.0) ? 0 : centre >= static_cast<double>(n) ? n
                                                     : static_cast<std::int32_t>(std::ceil(centre));
    while (middle > 0 && !(column(middle - 1) < 0.0)) --middle;
    while (middle < n && column(middle) < 0.0) ++middle;
    // The column (as a pixel index) where the distance is `offset` of the radius, on the left
    // side or the right.
    auto meets = [&](double offset, bool right) {
        const double d = offset * radius;
        const double across = std::sqrt(std::max(d * d - oy2, 0.0));
        return right ? centre + across : centre - across;
    };
    for (int side = 0; side < 2; ++side) {
        const bool rising = side == 1;
        std::int32_t i = rising ? middle : 0;
        const std::int32_t stop = rising ? n : middle;
        while (i < stop) {
            const int k = part(i);
            std::int32_t end = stop;
            if (rising ? k < last : k >= 0) {
                const double offset = rising ? s[k + 1].offset : s[k].offset;
                end = run_end(i, stop, k, meets(offset, rising), part);
            }
            std::uint8_t* out = first + step * static_cast<std::ptrdiff_t>(i);
            if (k < 0 || k == last) {
                store_end_colour<step>(k < 0 ? s[0].colour : s[last].colour, places, out, end - i);
            } else {
                const double x0 = p.x0;
                const double from_offset = s[k].offset, span = s[k + 1].offset - s[k].offset;
                // The fraction (distance / radius - offset) / span as one product and a
                // difference: no division per pixel, and a few units in the last place from it.
                const double per_distance = 1.0 / (radius * span), from_fraction = from_offset / span;
                // Each channel in units of a byte, rounded up by half: base + rise x fraction.
                double base[3], rise[3];
                for (int c = 0; c < 3; ++c) {
                    const double from = s[k].colour.channel[channels[c]];
                    base[c] = from * 255.0 + 0.5;
                    rise[c] = (s[k + 1].colour.channel[channels[c]] - from) * 255.0;
                }
                auto level = [](double v) {  // the byte, clamped: v is finite here
                    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
                };
                // A chunk at a time: the squared distances, their roots, then the colours.
                constexpr std::int32_t chunk = 256;
                double at[chunk];
                for (std::int32_t j0 = i; j0 < end; j0 += chunk) {
                    const int m = static_cast<int>(std::min(chunk, end - j0));
                    for (int u = 0; u < m; ++u) {
                        const double ox = x + (j0 + u) + 0.5 - x0;  // column(j0 + u)
                        at[u] = ox * ox + oy2;
                    }
#if defined(__x86_64__) && defined(__SSE2__)
                    if constexpr (avx2) {
                        roots_avx2(at, m);
                    } else {
                        roots_base(at, m);
                    }
#else
                    roots_base(at, m);
#endif
                    for (int u = 0; u < m; ++u, out += step) {
                        const double f = at[u] * per_distance - from_fraction;
                        const std::uint32_t word = fixed | level(base[0] + rise[0] * f) << s0 |
                                                   level(base[1] + rise[1] * f) << s1 | level(base[2] + rise[2] * f) << s2;
                        std::memcpy(out, &word, step);
                    }
                }
            }
            i = end;
        }
    }
}

template <int step, bool avx2>
[[gnu::always_inline]] inline void store_opaque(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x,
                                                std::int32_t n, std::uint8_t* first) noexcept {
    if (p.kind == paint_kind::linear) {
        store_linear<step>(p, t, y, x, n, first);
    } else {
        store_radial<step, avx2>(p, t, y, x, n, first);
    }
}

// The same code compiled twice, for the base instructions and for AVX2: no fused multiply-adds
// (contraction is off) and every operation correctly rounded, so the bytes are the same.
template <int step>
void store_opaque_base(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                       std::uint8_t* first) noexcept {
    store_opaque<step, false>(p, t, y, x, n, first);
}

#if defined(__x86_64__) && defined(__SSE2__)
template <int step>
[[gnu::target("avx2")]] void store_opaque_avx2(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x,
                                               std::int32_t n, std::uint8_t* first) noexcept {
    store_opaque<step, true>(p, t, y, x, n, first);
}
#endif

}  // namespace

void store_opaque_row(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                      premultiplied_colour* scratch, std::uint8_t* first, bool avx2) noexcept {
    if (variation_of(p) == paint_variation::rows_alike) {
        // One colour along the row.
        paint_row(p, y, x, 1, scratch);
        std::uint8_t bytes[4];
        opaque_bytes(scratch[0], t, bytes);
        for (std::int32_t i = 0; i < n; ++i) std::memcpy(first + t.bytes_per_pixel * static_cast<std::ptrdiff_t>(i), bytes, static_cast<std::size_t>(t.bytes_per_pixel));
        return;
    }
#if defined(__x86_64__) && defined(__SSE2__)
    if (avx2) {
        if (t.bytes_per_pixel == 4) {
            store_opaque_avx2<4>(p, t, y, x, n, first);
        } else {
            store_opaque_avx2<3>(p, t, y, x, n, first);
        }
        return;
    }
#else
    (void)avx2;
#endif
    if (t.bytes_per_pixel == 4) {
        store_opaque_base<4>(p, t, y, x, n, first);
    } else {
        store_opaque_base<3>(p, t, y, x, n, first);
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
