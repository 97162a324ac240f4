// Checks of the draw pipeline that need no Python: the div-255 rounding (and the vector blends'
// multiply-high forms of it) over its whole domain, and every vector set against the scalar one,
// byte for byte, over a seeded random stream of shapes (rects, ellipses, circles and their
// quarters), surfaces, channel orders, clip rectangles, pixel contents and odd addresses, with
// guard bytes before and after each surface:
// nothing outside the clip rectangle may change, and the same call twice stores the same bytes.
// Part of kernels_check (kernels_check.cpp), built from the kernel sources with
// VESTRA_KERNEL_TEST_PATHS defined by the test suite (tests/test_draw_kernels.py), which runs it.
// Exit status 0 when every check holds.
//
//   kernels_check draw [cases]   (default 4000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/blend_div255.hpp"
#include "base/kernel_paths.hpp"
#include "check_random.hpp"
#include "draw/blend_pixels.hpp"
#include "draw/draw_shape.hpp"

namespace {

using namespace vestra::kernels;

int failures = 0;

void fail(const char* what, long long detail) {
    if (failures++ < 20) std::printf("FAIL %s (%lld)\n", what, detail);
}

void check_div255() {
    for (std::uint32_t x = 0; x <= 255 * 255; ++x) {
        if (blend::div255_round(x) != blend::div255_round_plain(x)) fail("div255", x);
        // Source-over onto an opaque pixel: T = 65025 turns its division into the div-255 one.
        if ((255 * x + 32512) / 65025 != blend::div255_round_plain(x)) fail("opaque source-over", x);
        // The AVX-512 forms' multiply-high: rounded, ((x + 128) * 257) >> 16; floored,
        // ((y + 1) * 257) >> 16 == y div 255 for y + 1 <= 65535, and 65535 gives 256.
        if ((((x + 128) * 257) >> 16) != blend::div255_round_plain(x)) fail("rounding multiply-high", x);
    }
    for (std::uint32_t y = 0; y < 65535; ++y) {
        if ((((y + 1) * 257) >> 16) != y / 255) fail("floor multiply-high", y);
    }
    if ((65535u * 257u) >> 16 != 256) fail("saturated multiply-high", 65535);
    std::printf("div255: all %u values\n", 255u * 255u + 1u);
}

// Source-over onto translucent pixels, every pair of destination alpha (0 to 254) and channel
// byte (0 to 255) at every blended alpha 1 to 254 and a paint that changes with it, and runs of
// repeated pixel values at some of those alphas, through each
// vector set's constant and varying runs against blend_pixel: the division form's quotients
// must come out exact, those a multiple of the divisor and those one short of the next included.
void check_translucent_source_over() {
    constexpr int pixels = 255 * 256;
    const paths::vector_set sets[] = {paths::vector_set::sse2, paths::vector_set::avx2,
                                      paths::vector_set::avx512};
    const char* names[] = {"sse2", "avx2", "avx512"};
    std::vector<std::uint8_t> start(4 * pixels + 4), want, got;
    std::vector<std::uint8_t> alphas(pixels);
    int compared = 0;
    // Every pair once each; or in stretches of one pixel value 1 to 80 long (the same value
    // coming back after others), as on a surface filled with translucent colours, every 37th
    // pixel another.
    for (int layout = 0; layout < 4; ++layout) {
        const int alpha_byte = layout % 2 == 0 ? 3 : 0;
        const bool stretches = layout >= 2;
        for (int i = 0, j = 0, left = 1; i < pixels; ++i) {
            if (stretches && --left == 0) left = 1 + (++j * 7) % 80;
            const int pair = !stretches ? i : i % 37 == 0 ? i * 13 % pixels : (j * 97) % 600 * 101 % pixels;
            const int dA = pair / 256, d = pair % 256;
            std::uint8_t* p = start.data() + 1 + 4 * i;  // words off their boundary
            for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(b == 1 ? 255 - d : b == 2 ? d * 7 : d);
            p[alpha_byte] = static_cast<std::uint8_t>(dA);
        }
        for (std::uint32_t a = stretches ? 3 : 1; a <= 254; a += stretches ? 25 : 1) {
            draw::pixel_target t{};
            t.bytes_per_pixel = 4;
            t.alpha_byte = alpha_byte;
            t.unused_byte = -1;
            for (int b = 0; b < 4; ++b) t.colour[b] = static_cast<std::uint8_t>(a * 37 + b * 91 + (a % 3 == 0 ? 128 : 0));
            t.colour[alpha_byte] = 255;
            for (int i = 0; i < pixels; ++i) alphas[i] = static_cast<std::uint8_t>((a + i) % 256);
            for (int varying = 0; varying < 2; ++varying) {
                want = start;
                if (varying) {
                    blend::blend_varying(t, want.data() + 1, 0, pixels, alphas.data(), paths::vector_set::scalar);
                } else {
                    blend::blend_constant(t, want.data() + 1, 0, pixels, a, paths::vector_set::scalar);
                }
                for (int k = 0; k < 3; ++k) {
                    if (!paths::processor_has(sets[k])) continue;
                    got = start;
                    if (varying) {
                        blend::blend_varying(t, got.data() + 1, 0, pixels, alphas.data(), sets[k]);
                    } else {
                        blend::blend_constant(t, got.data() + 1, 0, pixels, a, sets[k]);
                    }
                    ++compared;
                    if (got != want) {
                        std::size_t at = 0;
                        while (got[at] == want[at]) ++at;
                        std::printf("%s %s a %u: byte %zu is %d, scalar %d\n", names[k],
                                    varying ? "varying" : "constant", a, at, got[at], want[at]);
                        fail("translucent source-over differs from blend_pixel", a);
                    }
                }
            }
        }
    }
    std::printf("translucent source-over: %d runs of %d pixels compared with blend_pixel\n", compared, pixels);
}

constexpr std::size_t guard = 64;

// A surface inside a buffer: `guard` bytes before it, its rows of `pitch` bytes from an address
// `offset` bytes past that, `guard` bytes after it, all random.
struct surface_case {
    int w, h, bpp;
    std::ptrdiff_t pitch;
    std::size_t offset;
    std::vector<std::uint8_t> memory;
    draw::pixel_target target;

    std::uint8_t* pixels(std::vector<std::uint8_t>& m) const { return m.data() + guard + offset; }
};

// A coordinate: often on the pixel grid or a quarter off it, sometimes anywhere.
double coordinate(random_numbers& rng, double lo, double hi) {
    const double v = rng.uniform(lo, hi);
    switch (rng.between(0, 3)) {
        case 0: return static_cast<double>(static_cast<long long>(v));
        case 1: return static_cast<double>(static_cast<long long>(v * 4)) / 4;
        default: return v;
    }
}

// Sizes: mostly small; now and then wide (long runs) or large (long curves).
surface_case make_surface(random_numbers& rng, int n) {
    surface_case s{};
    const bool wide = n % 50 == 0, large = n % 50 == 25;
    s.w = wide ? rng.between(600, 1300) : large ? rng.between(120, 260) : rng.between(1, 70);
    s.h = wide ? rng.between(1, 40) : large ? rng.between(100, 200) : rng.between(1, 50);
    s.bpp = rng.between(0, 3) == 0 ? 3 : 4;
    s.pitch = static_cast<std::ptrdiff_t>(s.w) * s.bpp + rng.between(0, 9);
    s.offset = static_cast<std::size_t>(rng.between(0, 3));  // 1 to 3: words off their boundary
    s.memory.resize(2 * guard + s.offset + static_cast<std::size_t>(s.pitch) * s.h);
    // Pixel contents: random, or the few values that pick the blend's special cases.
    const int fill = rng.between(0, 2);
    for (auto& b : s.memory) {
        b = static_cast<std::uint8_t>(fill == 0 ? rng.between(0, 255)
                                      : fill == 1 ? (rng.between(0, 1) ? 255 : 0)
                                                  : rng.between(250, 255));
    }
    draw::pixel_target& t = s.target;
    t.pitch = s.pitch;
    t.bytes_per_pixel = s.bpp;
    t.clip_x0 = rng.between(0, s.w);
    t.clip_x1 = rng.between(t.clip_x0, s.w);
    t.clip_y0 = rng.between(0, s.h);
    t.clip_y1 = rng.between(t.clip_y0, s.h);
    if (rng.between(0, 1)) {
        t.clip_x0 = t.clip_y0 = 0;
        t.clip_x1 = s.w;
        t.clip_y1 = s.h;
    }
    int order[4] = {0, 1, 2, 3};
    for (int i = s.bpp - 1; i > 0; --i) std::swap(order[i], order[rng.between(0, i)]);
    t.alpha_byte = t.unused_byte = -1;
    for (int b = 0; b < s.bpp; ++b) t.colour[order[b]] = static_cast<std::uint8_t>(rng.between(0, 255));
    if (s.bpp == 4) {
        const bool per_pixel_alpha = rng.between(0, 1) == 1;
        (per_pixel_alpha ? t.alpha_byte : t.unused_byte) = order[3];
        t.colour[order[3]] = per_pixel_alpha ? 255 : 0;
    }
    return s;
}

bool make_random_shape(random_numbers& rng, const surface_case& s, draw::shape* out) {
    const double x = coordinate(rng, -20, s.w + 5), y = coordinate(rng, -20, s.h + 5);
    const double w = coordinate(rng, -2, s.w * 1.3 + 20), h = coordinate(rng, -2, s.h * 1.3 + 20);
    double width = 0;
    switch (rng.between(0, 3)) {
        case 0: width = 0; break;
        case 1: width = rng.between(1, 6); break;
        case 2: width = coordinate(rng, 0, 30); break;
        default: width = rng.uniform(0, 2); break;
    }
    switch (rng.between(0, 4)) {
        case 0: return draw::make_ellipse_shape(x, y, w, h, width, out);
        case 1: {
            const unsigned quadrants = rng.between(0, 1) ? 0u : static_cast<unsigned>(rng.between(0, 15));
            return draw::make_circle_shape(x, y, coordinate(rng, 0.2, s.w * 0.8 + 3), width, quadrants, out);
        }
        default: break;
    }
    double rx[4], ry[4];
    const double common = rng.between(0, 2) ? coordinate(rng, -3, 40) : coordinate(rng, -3, 2000);
    for (int k = 0; k < 4; ++k) {
        const int pick = rng.between(0, 3);
        rx[k] = pick <= 1 ? common : pick == 2 ? coordinate(rng, 40, 150) : coordinate(rng, -3, 60);
        ry[k] = rng.between(0, 2) ? rx[k] : coordinate(rng, -3, 60);
    }
    return draw::make_rect_shape(x, y, w, h, width, rx, ry, out);
}

std::uint8_t random_alpha(random_numbers& rng) {
    switch (rng.between(0, 3)) {
        case 0: return 255;
        case 1: return static_cast<std::uint8_t>(rng.between(0, 3));
        default: return static_cast<std::uint8_t>(rng.between(0, 255));
    }
}

// Whether byte `at` of the buffer lies inside a pixel of the clip rectangle.
bool inside_clip(const surface_case& s, std::size_t at) {
    const std::size_t first = guard + s.offset;
    if (at < first) return false;
    const std::size_t rel = at - first;
    const auto row = static_cast<std::ptrdiff_t>(rel / static_cast<std::size_t>(s.pitch));
    const auto col = static_cast<std::ptrdiff_t>(rel % static_cast<std::size_t>(s.pitch)) / s.bpp;
    const draw::pixel_target& t = s.target;
    return row >= t.clip_y0 && row < t.clip_y1 && col >= t.clip_x0 && col < t.clip_x1;
}

// How a case paints: the target's colour alone, or paints (a border, gradients) in a blend mode.
struct paint_case {
    int kind;  // 0 the colour; 1 a colour and a border; 2 a gradient; 3 a colour and a gradient border
    draw::blend_mode mode;
    draw::paint fill, border;
    std::vector<draw::gradient_stop> stops;
};

draw::paint random_solid(random_numbers& rng, const surface_case& s) {
    draw::paint p{};
    p.kind = draw::paint_kind::solid;
    p.alpha = random_alpha(rng);
    p.solid.alpha = p.alpha / 255.0;
    for (int b = 0; b < 4; ++b) {
        p.bytes[b] = s.target.colour[b];
        if (b != s.target.alpha_byte && b != s.target.unused_byte) {
            p.bytes[b] = static_cast<std::uint8_t>(rng.between(0, 255));
            p.solid.channel[b] = p.bytes[b] / 255.0 * p.solid.alpha;
        }
    }
    return p;
}

paint_case make_paints(random_numbers& rng, const surface_case& s) {
    paint_case c{};
    c.kind = rng.between(0, 3);
    c.mode = static_cast<draw::blend_mode>(rng.between(0, 2));
    c.fill = random_solid(rng, s);
    c.border = random_solid(rng, s);
    const int count = rng.between(1, 4);
    double offset = rng.uniform(-0.2, 0.5);
    for (int k = 0; k < count; ++k) {
        const draw::paint colour = random_solid(rng, s);
        c.stops.push_back({offset, colour.solid});
        offset += rng.between(0, 3) == 0 ? 0.0 : rng.uniform(0.0, 0.6);
    }
    draw::paint g{};
    g.kind = rng.between(0, 1) ? draw::paint_kind::linear : draw::paint_kind::radial;
    g.x0 = coordinate(rng, -10, s.w + 10);
    g.y0 = coordinate(rng, -10, s.h + 10);
    g.x1 = coordinate(rng, -10, s.w + 10);
    g.y1 = coordinate(rng, -10, s.h + 10);
    g.stops = c.stops.data();
    g.count = count;
    if (c.kind == 2) c.fill = g;
    if (c.kind == 3) c.border = g;
    return c;
}

draw::draw_result draw_into(const surface_case& s, const draw::shape& shape, std::uint8_t alpha,
                            const paint_case& paints, std::vector<std::uint8_t>& memory) {
    draw::pixel_target target = s.target;
    target.origin = s.pixels(memory);
    if (paints.kind == 0) return draw::draw_shape(shape, target, alpha, paints.mode);
    return draw::draw_painted_shape(shape, target, paints.fill, paints.kind == 2 ? nullptr : &paints.border,
                                    paints.mode);
}

void check_paths(int cases) {
    random_numbers rng;
    const paths::vector_set sets[] = {paths::vector_set::sse2, paths::vector_set::avx2,
                                      paths::vector_set::avx512};
    const char* names[] = {"sse2", "avx2", "avx512"};
    int compared[3] = {0, 0, 0}, drawn_cases = 0;
    for (int n = 0; n < cases; ++n) {
        surface_case s = make_surface(rng, n);
        draw::shape shape{};
        if (!make_random_shape(rng, s, &shape)) continue;
        const std::uint8_t alpha = random_alpha(rng);
        const paint_case paints = make_paints(rng, s);
        ++drawn_cases;

        paths::choose(paths::vector_set::scalar);
        std::vector<std::uint8_t> expected = s.memory;
        const draw::draw_result want = draw_into(s, shape, alpha, paints, expected);
        if (want.out_of_memory) fail("out of memory", n);
        for (std::size_t at = 0; at < expected.size(); ++at) {
            if (expected[at] != s.memory[at] && !inside_clip(s, at)) {
                fail("a byte outside the clip rectangle changed", n);
                break;
            }
        }
        std::vector<std::uint8_t> again = s.memory;
        draw_into(s, shape, alpha, paints, again);
        if (again != expected) fail("the same call stored other bytes", n);

        for (int k = 0; k < 3; ++k) {
            if (!paths::processor_has(sets[k])) continue;
            paths::choose(sets[k]);
            std::vector<std::uint8_t> got = s.memory;
            const draw::draw_result result = draw_into(s, shape, alpha, paints, got);
            ++compared[k];
            if (got != expected) {
                std::size_t at = 0;
                while (got[at] == expected[at]) ++at;
                std::printf("%s case %d: byte %zu is %d, scalar %d\n", names[k], n, at, got[at], expected[at]);
                fail("bytes differ from the scalar path", n);
            }
            const draw::changed_box &a = want.changed, &b = result.changed;
            if (a.x0 != b.x0 || a.x1 != b.x1 || a.y0 != b.y0 || a.y1 != b.y1) {
                fail("changed box differs from the scalar path", n);
            }
        }
    }
    std::printf("paths: %d shapes; %d sse2, %d avx2, %d avx512 compared with the scalar path\n",
                drawn_cases, compared[0], compared[1], compared[2]);
}

}  // namespace

int check_draw_pipeline(int argc, char** argv) {
    const int cases = argc > 1 ? std::atoi(argv[1]) : 4000;
    check_div255();
    check_translucent_source_over();
    check_paths(cases);
    if (failures != 0) {
        std::printf("%d checks failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
