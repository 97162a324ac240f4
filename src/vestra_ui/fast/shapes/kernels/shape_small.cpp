// Why the rows of bytes built here are the reference's (the facts are those at the top of
// shape_rows.cpp; every size here is far below the 2^24 of the mirror):
//
//  - Row y has the bytes of row h - 1 - y, and pixel x those of pixel w - 1 - x (fact 1), so
//    rows y < qh = ceil(h / 2) and their pixels x < qw = ceil(w / 2) give every byte. On that
//    quadrant both offsets fall as the index rises (fact 2: the split of an extent n is
//    ceil(n / 2) exactly), so each "first index with offset <= limit" is a binary search.
//  - A cap row (fy > 0) of either shape has one byte for all x with fx <= 0 (fact 3): pixels
//    x < lo are computed, the one at lo gives the rest of the half.
//  - Filled: every band row (fy <= 0) is the same row (fact 3): it is computed once.
//  - Outline band rows: a pixel with fx > fy has the byte of the template row (the band row of
//    least fy, which on the quadrant is its last row, qh - 1); one with fx <= fy has the byte of
//    any pixel of its row with fx <= fy (fact 3). So the template row is computed like a cap
//    row, and each other band row is the template's bytes before its own lo (the first x with
//    fx <= fy; fy is at least the template's, so that lo is at most the template's) and one
//    computed byte from lo on.
#include "shape_small.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernel_paths.hpp"
#include "span_kernels.hpp"

namespace vestra::kernels::small {

namespace {

// Rows are stored in blocks of 8 words, the last block placed to end at the row's end (over
// words already stored with the same values): no tail loop, so a row needs one whole block.
constexpr std::int32_t min_width = 8;
// Each row of bytes is followed by this many bytes, so that 16-byte stores and loads that
// start inside the row stay inside the buffer.
constexpr std::int32_t row_pad = 16;
constexpr std::size_t buffer_bytes = 12288;
constexpr std::int32_t max_rows = static_cast<std::int32_t>(buffer_bytes / (min_width + row_pad));
// Past this many pixels the row kernels' ramps beat computing every corner pixel.
constexpr std::int64_t max_pixels = 16384;

using pixel_word = std::uint32_t __attribute__((may_alias, aligned(1)));

// The first i in [0, n) whose offset is at most `limit`, else n; offsets fall on [0, n).
std::int32_t first_at_most(std::int32_t n, float centre, float half_extent, float limit) noexcept {
    std::int32_t lo = 0, hi = n;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (pixel::axis_offset(mid, centre, half_extent) <= limit) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// row[0, lo) are the computed edge bytes (lo <= qw), and row[lo] the byte of the rest of the half
// when lo < qw: the whole row of w bytes from them. The run is stored in 8-byte blocks that
// may reach past it (into the right edge, stored after it, and the row's padding).
void complete_row(std::uint8_t* row, std::int32_t w, std::int32_t lo) noexcept {
    const std::int32_t qw = (w + 1) / 2;
    if (lo < qw) {
        const std::uint64_t run = row[lo] * std::uint64_t{0x0101010101010101};
        for (std::int32_t x = lo; x < w - lo; x += 8) std::memcpy(row + x, &run, 8);
    }
    const std::int32_t edge = std::min(lo, qw);
    for (std::int32_t x = 0; x < edge; ++x) row[w - 1 - x] = row[x];
}

// Row y of the surface is row min(y, h - 1 - y, last) of bytes.
struct byte_rows {
    const std::uint8_t* first;
    std::int32_t stride, last;

    const std::uint8_t* of(std::int32_t y, std::int32_t h) const noexcept {
        return first + std::ptrdiff_t{std::min({y, h - 1 - y, last})} * stride;
    }
};

void store_rows_scalar(const rows::word_rows& out, const byte_rows& bytes, std::int32_t w,
                       std::int32_t h) noexcept {
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* const in = bytes.of(y, h);
        pixel_word* const words = reinterpret_cast<pixel_word*>(out.origin + y * out.pitch);
        for (std::int32_t x = 0; x < w; ++x) {
            words[x] = out.colour | (static_cast<std::uint32_t>(in[x]) << out.alpha_shift);
        }
    }
}

#if defined(__x86_64__)
void store_rows_sse2(const rows::word_rows& out, const byte_rows& bytes, std::int32_t w,
                     std::int32_t h) noexcept {
    const __m128i colour = _mm_set1_epi32(static_cast<int>(out.colour));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(out.alpha_shift));
    const __m128i zero = _mm_setzero_si128();
    const auto block = [&](std::uint8_t* to, const std::uint8_t* from) {
        const __m128i b16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), zero);
        const __m128i lo = _mm_or_si128(colour, _mm_sll_epi32(_mm_unpacklo_epi16(b16, zero), shift));
        const __m128i hi = _mm_or_si128(colour, _mm_sll_epi32(_mm_unpackhi_epi16(b16, zero), shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), hi);
    };
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* const in = bytes.of(y, h);
        std::uint8_t* const row = out.origin + y * out.pitch;
        std::int32_t x = 0;
        for (; x + 8 <= w; x += 8) block(row + std::ptrdiff_t{x} * 4, in + x);
        if (x < w) block(row + std::ptrdiff_t{w - 8} * 4, in + (w - 8));
    }
}

// 8 words from 8 bytes (a lambda would not take the function's target).
[[gnu::target("avx2"), gnu::always_inline]] inline void block_avx2(std::uint8_t* to,
                                                                  const std::uint8_t* from,
                                                                  __m256i colour,
                                                                  __m128i shift) noexcept {
    const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_or_si256(colour, _mm256_sll_epi32(b, shift)));
}

[[gnu::target("avx2")]] void store_rows_avx2(const rows::word_rows& out, const byte_rows& bytes,
                                             std::int32_t w, std::int32_t h) noexcept {
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(out.colour));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(out.alpha_shift));
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* const in = bytes.of(y, h);
        std::uint8_t* const row = out.origin + y * out.pitch;
        std::int32_t x = 0;
        for (; x + 8 <= w; x += 8) block_avx2(row + std::ptrdiff_t{x} * 4, in + x, colour, shift);
        if (x < w) block_avx2(row + std::ptrdiff_t{w - 8} * 4, in + (w - 8), colour, shift);
    }
}
#endif

void store_rows(const rows::word_rows& out, const byte_rows& bytes, std::int32_t w,
                std::int32_t h) noexcept {
#if defined(__x86_64__)
    switch (paths::chosen()) {
        case paths::vector_set::avx2: return store_rows_avx2(out, bytes, w, h);
        case paths::vector_set::sse2: return store_rows_sse2(out, bytes, w, h);
        case paths::vector_set::scalar: break;
    }
#endif
    store_rows_scalar(out, bytes, w, h);
}

}  // namespace

bool fits(std::int32_t w, std::int32_t h) noexcept {
    const std::int32_t qh = (h + 1) / 2;
    return w >= min_width && std::int64_t{w} * h <= max_pixels && qh <= max_rows &&
           static_cast<std::size_t>(qh) * static_cast<std::size_t>(w + row_pad) <= buffer_bytes;
}

void draw_filled(const pixel::filled_geometry& g, float alpha_f, const rows::word_rows& out,
                 std::int32_t w, std::int32_t h) noexcept {
    const std::int32_t qw = (w + 1) / 2, qh = (h + 1) / 2;
    const std::int32_t stride = w + row_pad;
    const std::int32_t lo = first_at_most(qw, g.cx, g.hx, 0.0f);
    const std::int32_t caps = first_at_most(qh, g.cy, g.hy, 0.0f);
    const std::int32_t count = std::min(caps + 1, qh);  // the caps and one band row
    spans::row_run runs[max_rows];
    runs[0] = {};  // only runs[0, count) are read; this quiets the uninitialised-use check
    for (std::int32_t k = 0; k < count; ++k) runs[k] = {pixel::axis_offset(k, g.cy, g.hy), 0};
    alignas(16) std::uint8_t bytes[buffer_bytes];
    spans::filled(g, alpha_f, runs, count, std::min(lo + 1, qw), bytes, stride);
    for (std::int32_t k = 0; k < count; ++k) complete_row(bytes + std::ptrdiff_t{k} * stride, w, lo);
    store_rows(out, {bytes, stride, count - 1}, w, h);
}

void draw_outline(const pixel::outline_geometry& g, float alpha_f, const rows::word_rows& out,
                  std::int32_t w, std::int32_t h) noexcept {
    const std::int32_t qw = (w + 1) / 2, qh = (h + 1) / 2;
    const std::int32_t stride = w + row_pad;
    alignas(16) std::uint8_t bytes[buffer_bytes];
    spans::row_run runs[max_rows];
    runs[0] = {};  // as above
    const auto row = [&](std::int32_t k) { return bytes + std::ptrdiff_t{k} * stride; };
    const auto fy = [&](std::int32_t y) { return pixel::axis_offset(y, g.cy, g.hy); };

    const std::int32_t caps = first_at_most(qh, g.cy, g.hy, 0.0f);
    const std::int32_t cap_lo = first_at_most(qw, g.cx, g.hx, 0.0f);
    for (std::int32_t k = 0; k < caps; ++k) runs[k] = {fy(k), 0};
    spans::outline(g, alpha_f, runs, caps, std::min(cap_lo + 1, qw), bytes, stride);
    for (std::int32_t k = 0; k < caps; ++k) complete_row(row(k), w, cap_lo);

    if (caps < qh) {
        const std::int32_t t = qh - 1;  // the template row
        const float least = fy(t);
        const std::int32_t t_lo = first_at_most(qw, g.cx, g.hx, least);
        const spans::row_run first{least, 0};
        spans::outline(g, alpha_f, &first, 1, std::min(t_lo + 1, qw), row(t), stride);
        complete_row(row(t), w, t_lo);
        // The other band rows' own bytes, at their lo (a pixel of the row in any case: lo <= qw
        // < w).
        std::int32_t los[max_rows];
        std::uint8_t own[max_rows];
        for (std::int32_t k = caps; k < t; ++k) {
            los[k] = first_at_most(qw, g.cx, g.hx, fy(k));
            runs[k - caps] = {fy(k), los[k]};
        }
        spans::outline(g, alpha_f, runs, t - caps, 1, own, 1);
        for (std::int32_t k = caps; k < t; ++k) {
            // The template's edge in 16-byte blocks (those past lo are stored over next).
            for (std::int32_t x = 0; x < los[k]; x += 16) std::memcpy(row(k) + x, row(t) + x, 16);
            row(k)[los[k]] = own[k - caps];
            complete_row(row(k), w, los[k]);
        }
    }
    store_rows(out, {bytes, stride, qh - 1}, w, h);
}

}  // namespace vestra::kernels::small
