// Every kernel path against the scalar reference kernels, byte for byte, without Python.
//
//     kernels_check shapes PATH [EXAMPLES]
//
// PATH is the vector set the spans and row writers use (scalar, sse2, avx2, avx512); or `refused`:
// the row kernels' scratch allocation fails, so shapes wider than the stack scratch (128 pixels) run
// the reference kernel in place of the fast one; or `walked`: no ramp window settles its row, so
// every row whose window bytes are computed walks its ramps afterwards, as where an estimate
// misses; or `strings`: the row writers use string stores for long runs on any processor, as
// they do only on those with fast ones. The driver draws a table of shapes and EXAMPLES random ones
// (fixed seed) into several memory layouts, each once by the public entry and once by the
// reference into a second buffer of the same layout, both prefilled with the same junk, and
// compares all bytes, those between the pixels included. Exit status 0: all equal; 1: a
// difference (the first is printed); 77: the processor lacks the path.
//
// Part of kernels_check (kernels_check.cpp), built from the kernel sources with
// VESTRA_KERNEL_TEST_PATHS defined (tests/test_kernel_paths.py).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/kernel_paths.hpp"
#include "check_random.hpp"
#include "shape_kernels.hpp"
#include "shape_rows.hpp"

namespace k = vestra::kernels;

namespace {

struct shape {
    bool outline;
    std::int32_t w, h, radius;
    float width;
    k::paint colour;
};

std::string describe(const shape& s) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %dx%d radius %d width %.9g colour (%u, %u, %u, %d)",
                  s.outline ? "outline" : "filled", s.w, s.h, s.radius, static_cast<double>(s.width),
                  s.colour.red, s.colour.green, s.colour.blue, s.colour.alpha);
    return text;
}

// A memory layout: how the planes of a w x h surface lie in one buffer.
struct layout {
    const char* name;
    std::size_t (*bytes)(std::int32_t w, std::int32_t h);
    void (*planes)(std::uint8_t* base, std::int32_t w, std::int32_t h, k::rgb_plane&,
                   k::alpha_plane&);
    // Drawn for large shapes too: the layouts differ only in the writers, which the small shapes
    // reach as well, so large ones take the word layouts at both alignments and one byte layout.
    bool large = false;
};

// 32-bit words with red at byte `red`, the other colours next away from alpha at `alpha`, rows
// `pad` words longer than the surface, optionally bottom row first, the first word `offset`
// bytes into the buffer (the words' stores then lie off their usual boundaries).
template <int red, int alpha, int pad, bool upside_down, int offset = 0>
void word_planes(std::uint8_t* base, std::int32_t w, std::int32_t h, k::rgb_plane& rgb,
                 k::alpha_plane& a) {
    const std::ptrdiff_t pitch = (std::ptrdiff_t{w} + pad) * 4;
    std::uint8_t* const first = (upside_down ? base + (h - 1) * pitch : base) + offset;
    const std::ptrdiff_t step = red < 2 ? 1 : -1;
    rgb = {first + red, 4, upside_down ? -pitch : pitch, step};
    a = {first + alpha, 4, upside_down ? -pitch : pitch};
}
template <int pad, int offset = 0>
std::size_t word_bytes(std::int32_t w, std::int32_t h) {
    return (std::size_t(w) + pad) * 4 * std::size_t(h) + offset;
}

// Not words: the colour plane x-major with three bytes per pixel, the alpha plane after it.
void separate_planes(std::uint8_t* base, std::int32_t w, std::int32_t h, k::rgb_plane& rgb,
                     k::alpha_plane& a) {
    rgb = {base, 3 * std::ptrdiff_t{h}, 3, 1};
    a = {base + 3 * std::size_t(w) * std::size_t(h), std::ptrdiff_t{h}, 1};
}
std::size_t separate_bytes(std::int32_t w, std::int32_t h) { return 4 * std::size_t(w) * std::size_t(h); }

// Words, but x reversed: the strided byte writer.
void reversed_x(std::uint8_t* base, std::int32_t w, std::int32_t, k::rgb_plane& rgb,
                k::alpha_plane& a) {
    std::uint8_t* const last = base + (std::size_t(w) - 1) * 4;
    rgb = {last + 2, -4, std::ptrdiff_t{w} * 4, -1};
    a = {last + 3, -4, std::ptrdiff_t{w} * 4};
}

// Planes whose bytes overlap: pixels 2 bytes apart with channels 1 apart, so a pixel's blue is the
// next pixel's red and its alpha is its own green. Only the order of the stores decides the bytes.
void overlapping_planes(std::uint8_t* base, std::int32_t w, std::int32_t, k::rgb_plane& rgb,
                        k::alpha_plane& a) {
    rgb = {base, 2, 2 * std::ptrdiff_t{w} + 1, 1};
    a = {base + 1, 2, 2 * std::ptrdiff_t{w} + 1};
}
std::size_t overlapping_bytes(std::int32_t w, std::int32_t h) {
    return (2 * std::size_t(w) + 1) * std::size_t(h) + 2;
}

const layout layouts[] = {
    {"pygame words", word_bytes<0>, word_planes<2, 3, 0, false>, true},
    {"words, red first", word_bytes<0>, word_planes<0, 3, 0, false>},
    {"words, alpha first", word_bytes<0>, word_planes<1, 0, 0, false>},
    {"words, padded rows", word_bytes<3>, word_planes<2, 3, 3, false>},
    {"words, upside down", word_bytes<0>, word_planes<2, 3, 0, true>},
    {"separate planes", separate_bytes, separate_planes, true},
    {"x reversed", word_bytes<0>, reversed_x},
    {"overlapping planes", overlapping_bytes, overlapping_planes},
    {"words at an odd address", word_bytes<1, 1>, word_planes<2, 3, 1, false, 1>, true},
};

void draw(const shape& s, const k::rgb_plane& rgb, const k::alpha_plane& a, bool reference) {
    const std::int32_t r = k::effective_radius(s.w, s.h, s.radius);
    if (s.outline) {
        (reference ? k::reference::draw_outlined_rounded_rect : k::draw_outlined_rounded_rect)(
            rgb, a, s.w, s.h, r, s.width, s.colour);
    } else {
        (reference ? k::reference::draw_filled_rounded_rect : k::draw_filled_rounded_rect)(
            rgb, a, s.w, s.h, r, s.colour);
    }
}

// Both kernels into equal junk; true if every byte agrees.
bool agrees(const shape& s, const layout& l, std::vector<std::uint8_t>& fast,
            std::vector<std::uint8_t>& ref) {
    const std::size_t n = l.bytes(s.w, s.h);
    fast.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) fast[i] = static_cast<std::uint8_t>(i * 7 + 0x5A);
    ref = fast;
    k::rgb_plane rgb{};
    k::alpha_plane a{};
    l.planes(fast.data(), s.w, s.h, rgb, a);
    draw(s, rgb, a, false);
    l.planes(ref.data(), s.w, s.h, rgb, a);
    draw(s, rgb, a, true);
    if (std::memcmp(fast.data(), ref.data(), n) == 0) return true;
    std::size_t i = 0;
    while (fast[i] == ref[i]) ++i;
    std::printf("DIFFERENT: %s, %s: byte %zu is %u, the reference %u\n", describe(s).c_str(),
                l.name, i, fast[i], ref[i]);
    return false;
}

// Shapes that reach each path of the row kernels: tiny and odd/even sizes, pills and circles
// (corners of half the surface, exact halves), one-pixel strokes and strokes wider than the
// shape, very wide rows (beyond the stack scratch) and very tall shapes, fractional and huge
// widths, alphas that wrap, and surfaces larger than the cache.
std::vector<shape> table() {
    const k::paint plain{10, 20, 30, 255}, wraps{250, 128, 3, 300};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<shape> out;
    const std::int32_t sizes[][3] = {
        {1, 1, 0},    {2, 2, 1},     {3, 2, 1},      {2, 3, 1},     {24, 24, 6},   {24, 24, 12},
        {25, 25, 12}, {200, 48, 12}, {200, 48, 24},  {48, 200, 24}, {640, 480, 4}, {640, 480, 120},
        {640, 480, 240}, {301, 301, 150}, {300, 300, 150}, {9001, 4, 2}, {9001, 40, 20},
        {16385, 3, 1}, {128, 70, 34}, {129, 70, 34}, {3, 5000, 1},  {64, 4096, 2},  {64, 4096, 32}, {1000, 7, 3},  {7, 1000, 3},
        // Each side of every bound of the small shapes' straight-line path: the least width, the
        // most pixels, the largest radius, the rows of bytes that fit its buffer (narrow, tall), a
        // row as wide as it; runs of 15 and 16 (all of a row's bytes held, or only the run's ends).
        {8, 5, 2},    {7, 6, 3},     {9, 9, 4},      {33, 8, 4},    {8, 1024, 4},  {8, 1025, 4},
        {16, 768, 8}, {16, 769, 8},  {128, 128, 32}, {128, 129, 32}, {129, 127, 32}, {128, 128, 33},
        {12272, 1, 0}, {12273, 1, 0}, {31, 40, 8},   {32, 40, 8},   {64, 64, 24},  {65, 65, 25},
        // Larger than one core's cache but not streamed, where long runs take the string store;
        // a pill and a quarter radius, and an odd width (mirrored ramps of every phase).
        {1024, 768, 192}, {1024, 768, 384}, {1023, 767, 191},
    };
    for (const auto& [w, h, r] : sizes) {
        for (const k::paint& c : {plain, wraps}) {
            out.push_back({false, w, h, r, 0.0f, c});
            for (const float width : {0.0f, 0.5f, 1.0f, 2.0f, 2.5f, 8.0f, 300.0f}) {
                out.push_back({true, w, h, r, width, c});
            }
        }
    }
    for (const float width : {nan, inf, -inf, -3.0f, 3e38f}) {
        out.push_back({true, 23, 14, 5, width, plain});
    }
    // Beyond 16 MiB of pixels, where rows are streamed past the cache: rows made in a cached row,
    // and rows too wide for it written in place.
    for (const auto& [w, h, r] : {std::array{2050, 2050, 1025}, std::array{4100, 1030, 40}}) {
        out.push_back({false, w, h, r, 0.0f, plain});
        for (const float width : {1.0f, 2.5f}) out.push_back({true, w, h, r, width, plain});
    }
    return out;
}

shape random_shape(random_numbers& rnd) {
    shape s{};
    s.outline = rnd.next() & 1;
    const int kind = rnd.between(0, 9);
    if (kind == 0) {  // very wide
        s.w = rnd.between(8000, 20000);
        s.h = rnd.between(1, 12);
    } else if (kind == 1) {  // very tall
        s.w = rnd.between(1, 40);
        s.h = rnd.between(1000, 6000);
    } else {
        s.w = rnd.between(1, 260);
        s.h = rnd.between(1, 260);
    }
    const std::int32_t half = std::min(s.w, s.h) / 2;
    switch (rnd.between(0, 3)) {
        case 0: s.radius = half; break;                        // pill or circle
        case 1: s.radius = half + rnd.between(0, 1000); break; // limited to the half
        default: s.radius = rnd.between(-2, half + 1);
    }
    switch (rnd.between(0, 5)) {
        case 0: s.width = static_cast<float>(rnd.between(0, 6)) * 0.5f; break;  // exact halves
        case 1: s.width = rnd.unit() * 3.0f; break;
        case 2: s.width = rnd.unit() * static_cast<float>(half + 4); break;
        case 3: s.width = rnd.unit() * 1e6f; break;
        default: s.width = static_cast<float>(rnd.between(1, 12));
    }
    s.colour = {static_cast<std::uint8_t>(rnd.next()), static_cast<std::uint8_t>(rnd.next()),
                static_cast<std::uint8_t>(rnd.next()),
                rnd.between(0, 3) == 0 ? static_cast<std::int32_t>(rnd.next())
                                       : rnd.between(0, 255)};
    return s;
}

}  // namespace

int check_shape_kernels(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kernels_check shapes scalar|sse2|avx2|avx512|refused|walked|strings [EXAMPLES]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long examples = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 300;
    using k::paths::vector_set;
    vector_set set = vector_set::scalar;
    if (path == "sse2") set = vector_set::sse2;
    else if (path == "avx2") set = vector_set::avx2;
    else if (path == "avx512") set = vector_set::avx512;
    else if (path == "refused" || path == "walked" || path == "strings") {
        set = k::paths::processor_has(vector_set::avx2) ? vector_set::avx2 : vector_set::sse2;
    }
    else if (path != "scalar") return 2;
    if (!k::paths::processor_has(set)) {
        std::printf("this processor has no %s\n", path.c_str());
        return 77;
    }
    k::paths::choose(set);
    const bool refused = path == "refused";
    k::paths::refuse_scratch(refused);
    k::paths::refuse_windows(path == "walked");
    k::paths::force_strings(path == "strings");

    // The choice must reach the row kernels: a refused allocation makes them decline a row too
    // wide for the stack scratch, and only such a row.
    std::vector<std::uint8_t> probe(4 * 20000);
    k::rgb_plane rgb{};
    k::alpha_plane a{};
    word_planes<2, 3, 0, false>(probe.data(), 20000, 1, rgb, a);
    if (k::fast::draw_filled_rounded_rect(rgb, a, 20000, 1, 0, {1, 2, 3, 255}) == refused ||
        !k::fast::draw_filled_rounded_rect(rgb, a, 100, 1, 0, {1, 2, 3, 255})) {
        std::printf("DIFFERENT: the scratch allocation is not %s\n", refused ? "refused" : "made");
        return 1;
    }

    std::vector<shape> shapes = table();
    random_numbers rnd;
    for (long i = 0; i < examples; ++i) shapes.push_back(random_shape(rnd));
    std::vector<std::uint8_t> fast, ref;
    long compared = 0;
    for (const shape& s : shapes) {
        // The filled kernels draw from radius 1 up; below it the surface's own fill draws.
        if (!s.outline && k::effective_radius(s.w, s.h, s.radius) < 1) continue;
        const bool large = std::int64_t{s.w} * s.h > 50000;
        for (const layout& l : layouts) {
            if (large && !l.large) continue;
            if (!agrees(s, l, fast, ref)) return 1;
            ++compared;
        }
    }
    if (path == "walked" && k::paths::windows_refusals() == 0) {
        std::printf("DIFFERENT: no ramp window was refused\n");
        return 1;
    }
    if (path == "strings" && k::paths::string_stores() == 0) {
        std::printf("DIFFERENT: no string store was made\n");
        return 1;
    }
    std::printf("%s: %ld drawings of %zu shapes equal to the reference\n", path.c_str(), compared,
                shapes.size());
    return 0;
}
