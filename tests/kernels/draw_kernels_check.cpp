// Checks of the drawing kernels that need no Python: the div-255 rounding over its whole domain,
// and every vector path against the reference kernel, byte for byte, over a seeded random stream
// of shapes, surfaces, channel orders, clip rectangles and pixel contents. Built from the kernel
// sources by the test suite (tests/kernel_build.py), which runs it. Exit status 0 when every check holds.
//
//   draw_kernels_check [cases]   (default 4000)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "blend_div255.hpp"
#include "draw_rect.hpp"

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
    }
    std::printf("div255: all %u values\n", 255u * 255u + 1u);
}

struct surface_case {
    int w, h, bpp;
    std::ptrdiff_t pitch;
    std::vector<std::uint8_t> memory;
    draw::pixel_target target;
};

double uniform(std::mt19937_64& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int integer(std::mt19937_64& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A coordinate: often on the pixel grid or a quarter off it, sometimes anywhere.
double coordinate(std::mt19937_64& rng, double lo, double hi) {
    const double v = uniform(rng, lo, hi);
    switch (integer(rng, 0, 3)) {
        case 0: return static_cast<double>(static_cast<long long>(v));
        case 1: return static_cast<double>(static_cast<long long>(v * 4)) / 4;
        default: return v;
    }
}

// Sizes: mostly small; now and then wide (long runs, more than a scratch of them) or large
// (radii past the size where the corner's columns are walked).
surface_case make_surface(std::mt19937_64& rng, int n) {
    surface_case s{};
    const bool wide = n % 50 == 0, large = n % 50 == 25;
    s.w = wide ? integer(rng, 600, 1300) : large ? integer(rng, 120, 260) : integer(rng, 1, 70);
    s.h = wide ? integer(rng, 1, 40) : large ? integer(rng, 100, 200) : integer(rng, 1, 50);
    s.bpp = integer(rng, 0, 3) == 0 ? 3 : 4;
    s.pitch = static_cast<std::ptrdiff_t>(s.w) * s.bpp + integer(rng, 0, 9);
    s.memory.resize(static_cast<std::size_t>(s.pitch) * s.h);
    // Pixel contents: random, or the few values that pick the blend's special cases.
    const int fill = integer(rng, 0, 2);
    for (auto& b : s.memory) {
        b = static_cast<std::uint8_t>(fill == 0 ? integer(rng, 0, 255)
                                      : fill == 1 ? (integer(rng, 0, 1) ? 255 : 0)
                                                  : integer(rng, 250, 255));
    }
    draw::pixel_target& t = s.target;
    t.origin = s.memory.data();
    t.pitch = s.pitch;
    t.bytes_per_pixel = s.bpp;
    t.clip_x0 = integer(rng, 0, s.w);
    t.clip_x1 = integer(rng, t.clip_x0, s.w);
    t.clip_y0 = integer(rng, 0, s.h);
    t.clip_y1 = integer(rng, t.clip_y0, s.h);
    if (integer(rng, 0, 1)) {
        t.clip_x0 = t.clip_y0 = 0;
        t.clip_x1 = s.w;
        t.clip_y1 = s.h;
    }
    int order[4] = {0, 1, 2, 3};
    std::shuffle(order, order + s.bpp, rng);
    t.alpha_byte = t.unused_byte = -1;
    for (int b = 0; b < s.bpp; ++b) t.colour[order[b]] = static_cast<std::uint8_t>(integer(rng, 0, 255));
    if (s.bpp == 4) {
        const bool per_pixel_alpha = integer(rng, 0, 1) == 1;
        (per_pixel_alpha ? t.alpha_byte : t.unused_byte) = order[3];
        t.colour[order[3]] = per_pixel_alpha ? 255 : 0;
    }
    return s;
}

// Quarters: sums and differences of them stay exact.
double quarters(double v) { return std::round(v * 4) / 4; }

draw::rect_shape make_random_shape(std::mt19937_64& rng, const surface_case& s, bool* drawn) {
    double x = coordinate(rng, -20, s.w + 5), y = coordinate(rng, -20, s.h + 5);
    double w = coordinate(rng, -2, s.w * 1.3 + 20), h = coordinate(rng, -2, s.h * 1.3 + 20);
    double radii[4];
    const double common = integer(rng, 0, 2) ? coordinate(rng, -3, 40) : coordinate(rng, -3, 2000);
    const double large = coordinate(rng, 40, 150);
    for (double& r : radii) {
        const int pick = integer(rng, 0, 3);
        r = pick <= 1 ? common : pick == 2 ? large : coordinate(rng, -3, 60);
    }
    // Often a shape that is its own mirror across its columns, its rows or both: edges in
    // quarters summing to an integer, facing radii equal (the kernel copies the bytes of such a
    // shape's mirrored pixels, and of its mirrored rows).
    const int mirrored = integer(rng, 0, 5);
    if (mirrored == 0 || mirrored == 2) {
        w = quarters(w);
        x = (integer(rng, -10, 2 * s.w + 10) - w) / 2;
        radii[1] = radii[0] = quarters(radii[0]);
        radii[3] = radii[2] = quarters(radii[2]);
    }
    if (mirrored == 1 || mirrored == 2) {
        h = quarters(h);
        y = (integer(rng, -10, 2 * s.h + 10) - h) / 2;
        radii[2] = radii[0] = quarters(radii[0]);
        radii[3] = radii[1] = quarters(radii[1]);
    }
    double width = 0;
    switch (integer(rng, 0, 3)) {
        case 0: width = 0; break;
        case 1: width = integer(rng, 1, 6); break;
        case 2: width = coordinate(rng, 0, 30); break;
        default: width = uniform(rng, 0, 2); break;
    }
    draw::rect_shape shape{};
    *drawn = draw::make_shape(x, y, w, h, width, radii, &shape);
    return shape;
}

std::uint8_t random_alpha(std::mt19937_64& rng) {
    switch (integer(rng, 0, 3)) {
        case 0: return 255;
        case 1: return static_cast<std::uint8_t>(integer(rng, 0, 3));
        default: return static_cast<std::uint8_t>(integer(rng, 0, 255));
    }
}

void check_paths(int cases) {
    std::mt19937_64 rng(20261218);
    const draw::path paths[] = {draw::path::scalar, draw::path::sse2, draw::path::avx2};
    const char* names[] = {"scalar", "sse2", "avx2"};
    int compared[3] = {0, 0, 0};
    for (int n = 0; n < cases; ++n) {
        surface_case s = make_surface(rng, n);
        bool drawn = false;
        const draw::rect_shape shape = make_random_shape(rng, s, &drawn);
        if (!drawn) continue;
        const std::uint8_t alpha = random_alpha(rng);

        std::vector<std::uint8_t> expected = s.memory;
        draw::pixel_target reference_target = s.target;
        reference_target.origin = expected.data();
        const draw::changed_box want = draw::reference_draw_rect(shape, reference_target, alpha);

        for (int k = 0; k < 3; ++k) {
            if (!draw::path_available(paths[k])) continue;
            std::vector<std::uint8_t> got = s.memory;
            draw::pixel_target target = s.target;
            target.origin = got.data();
            const draw::changed_box box = draw::draw_rect(shape, target, alpha, paths[k]);
            ++compared[k];
            if (got != expected) {
                std::size_t at = 0;
                while (got[at] == expected[at]) ++at;
                std::printf("%s case %d: byte %zu (pixel %td, %td) is %d, reference %d\n", names[k], n,
                            at, (static_cast<std::ptrdiff_t>(at) % s.pitch) / s.bpp,
                            static_cast<std::ptrdiff_t>(at) / s.pitch, got[at], expected[at]);
                fail("bytes differ from the reference", n);
            }
            const bool empty = want.x1 <= want.x0, got_empty = box.x1 <= box.x0;
            if (empty != got_empty ||
                (!empty && (box.x0 != want.x0 || box.x1 != want.x1 || box.y0 != want.y0 ||
                            box.y1 != want.y1))) {
                fail("changed box differs from the reference", n);
            }
        }
    }
    std::printf("paths: %d scalar, %d sse2, %d avx2 cases compared with the reference\n", compared[0],
                compared[1], compared[2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int cases = argc > 1 ? std::atoi(argv[1]) : 4000;
    check_div255();
    check_paths(cases);
    if (failures != 0) {
        std::printf("%d checks failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
