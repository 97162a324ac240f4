// Why the rows of bytes built here are the reference's (the facts are those at the top of
// shape_rows.cpp; every size here is far below the 2^24 of the mirror):
//
//  - Row y has the bytes of row h - 1 - y, and pixel x those of pixel w - 1 - x (fact 1), so
//    rows y < qh = ceil(h / 2) and their pixels x < qw = ceil(w / 2) give every byte. On that
//    quadrant both offsets fall as the index rises (fact 2: the split of an extent n is
//    ceil(n / 2) exactly), so each "first index with offset <= limit" is a binary search.
//  - A cap row (fy > 0) of either shape has one byte for all x with fx <= 0 (fact 3): pixels
//    x < lo are computed, the one at lo gives the rest of the half.
//  - Filled: every band row (fy <= 0) is the same row (fact 3): it is computed once. Of the
//    computed pixels, only those whose dx * dx + dy * dy lies between the bounds of
//    filled_bounds (shape_pixel.hpp) take the root; the others' coverage is 0 or 1.
//  - Outline band rows: a pixel with fx > fy has the byte of the template row (the band row of
//    least fy, which on the quadrant is its last row, qh - 1); one with fx <= fy has the byte of
//    any pixel of its row with fx <= fy (fact 3). So the template row is computed like a cap
//    row, and each other band row is the template's bytes before its own lo (the first x with
//    fx <= fy; fy is at least the template's, so that lo is at most the template's) and one
//    computed byte from lo on. Band rows whose run pixels have the template's coverage have all
//    its bytes (fact 5); they are the quadrant's last rows, found by a binary search, and share
//    the template's row of bytes.
//  - A run of 16 or more pixels is stored as one word, and its row's right edge from the left
//    edge's bytes in reverse: its row of bytes holds only the left edge and the run's first 8
//    bytes, which a block of edge bytes next to it reads.
#include "shape_small.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/kernel_paths.hpp"
#include "span_kernels.hpp"
#include "base/word_fill.hpp"

namespace vestra::kernels::small {

namespace {

// Rows are stored in blocks of 8 words, the last block placed to end at the row's end (over
// words already stored with the same values): no tail loop, so a row needs one whole block.
constexpr std::int32_t min_width = 8;
// Each row of bytes is followed by this many bytes, so that 8- and 16-byte stores and loads that
// start inside the row stay inside the buffer.
constexpr std::int32_t row_pad = 16;
constexpr std::size_t buffer_bytes = 12288;
constexpr std::int32_t max_rows = static_cast<std::int32_t>(buffer_bytes / (min_width + row_pad));
// A row of bytes holds all its bytes where its run is shorter than 16 (long_run), and else only
// its left edge and the run's first 8 (complete_row): the writers store a long run as its word
// and the right edge from the left one's bytes.
constexpr std::int32_t long_run = 16;

// Past this many pixels, or this radius, the row kernels beat computing every corner pixel
// (measured at 128x128: faster here up to r = 32, slower from r = 40).
constexpr std::int64_t max_pixels = 16384;
constexpr std::int32_t max_radius = 32;

using rows::pixel_word;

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
// when lo < qw: the row's bytes that store_rows reads from them. The run is stored in 8-byte
// blocks that may reach past it (into the right edge, stored after it, and the row's padding).
void complete_row(std::uint8_t* row, std::int32_t w, std::int32_t lo) noexcept {
    const std::int32_t qw = (w + 1) / 2;
    if (lo < qw) {
        const std::uint64_t run = row[lo] * std::uint64_t{0x0101010101010101};
        if (w - 2 * lo >= long_run) {
            // A run of two blocks or more is stored as its word, and the right edge from the
            // left one's bytes (store_rows): only the block of edge bytes that reaches into the
            // run reads it, at most 7 bytes in.
            std::memcpy(row + lo, &run, 8);
            return;
        }
        for (std::int32_t x = lo; x < w - lo; x += 8) std::memcpy(row + x, &run, 8);
    }
    if (lo >= 8 && w - 2 * lo >= 8) {
        // 8 bytes at a time, reversed: a block that starts before lo reaches at most 7 bytes
        // into the run, and its mirror lands within the run too, both holding the run's byte.
        // (Shorter edges go byte by byte: their one block would wait for the run's stores.)
        for (std::int32_t x = 0; x < lo; x += 8) {
            std::uint64_t block;
            std::memcpy(&block, row + x, 8);
            block = __builtin_bswap64(block);  // reverses the bytes' order in memory
            std::memcpy(row + (w - x - 8), &block, 8);
        }
        return;
    }
    const std::int32_t edge = std::min(lo, qw);
    for (std::int32_t x = 0; x < edge; ++x) row[w - 1 - x] = row[x];
}

// Row y of the surface is row k = min(y, h - 1 - y, last) of bytes, whose run is
// [lo[k], w - lo[k]) (empty where lo[k] is qw).
struct byte_rows {
    const std::uint8_t* first;
    const std::int32_t* lo;
    std::int32_t stride, last;

    std::int32_t of(std::int32_t y, std::int32_t h) const noexcept {
        return std::min({y, h - 1 - y, last});
    }
};

void store_rows_scalar(const rows::word_rows& out, const byte_rows& bytes, std::int32_t w,
                       std::int32_t h) noexcept {
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t k = bytes.of(y, h);
        const std::uint8_t* const in = bytes.first + std::ptrdiff_t{k} * bytes.stride;
        pixel_word* const words = reinterpret_cast<pixel_word*>(out.origin + y * out.pitch);
        const std::int32_t lo = bytes.lo[k], hi = w - lo;
        for (std::int32_t x = 0; x < w; ++x) {
            // Every row of bytes holds its left half up to its run's start, whose byte it holds.
            const std::int32_t m = std::min(x, w - 1 - x);
            const std::uint8_t b = hi - lo >= long_run && m >= lo ? in[lo] : in[m];
            words[x] = out.colour | (static_cast<std::uint32_t>(b) << out.alpha_shift);
        }
    }
}

// The rows of the surface that have row k of bytes: rows k and h - 1 - k for a cap row (k below
// `last`), the rows from k to h - 1 - k for the band's. Each block of a row of bytes is widened
// once and stored to all of them.
struct row_set {
    std::uint8_t* first;
    std::ptrdiff_t step;
    std::int32_t count;

    row_set(std::uint8_t* origin, std::ptrdiff_t pitch, std::int32_t k, std::int32_t last,
            std::int32_t h) noexcept
        : first(origin + std::ptrdiff_t{k} * pitch),
          step(k < last ? std::ptrdiff_t{h - 1 - 2 * k} * pitch : pitch),
          count(k < last ? 2 : h - 2 * k) {}

    // Word x of each of the rows.
    std::uint8_t* at(std::int32_t i, std::int32_t x) const noexcept {
        return first + i * step + std::ptrdiff_t{x} * 4;
    }
};

#if defined(__x86_64__)
// Words [x0, x1) of the rows from in[x0, x1) in blocks of 8 (blocks.put<reversed>(rows, in, i, x)
// stores words [x, x + 8) from bytes in[i, i + 8), in reverse if `reversed`), the last block
// ending at x1. A range shorter than a block is a left edge next to a long run (a whole row is
// at least a block), and its one block reaches into the run, whose first 8 bytes the row of
// bytes holds.
template <class Blocks>
[[gnu::always_inline]] inline void in_blocks_of_8(const Blocks& blocks, const row_set& rows,
                                                  const std::uint8_t* in, std::int32_t x0,
                                                  std::int32_t x1) noexcept {
    if (x1 <= x0) return;
    if (x1 - x0 < 8) return blocks.template put<false>(rows, in, x0, x0);
    for (std::int32_t x = x0; x + 8 < x1; x += 8) blocks.template put<false>(rows, in, x, x);
    blocks.template put<false>(rows, in, x1 - 8, x1 - 8);
}

// The right edge of a row with a long run, words [w - lo, w), from the left edge's bytes
// in[0, lo) in reverse, in blocks of 8 the same way: an edge shorter than a block reads 8 bytes
// into the run and stores their mirror, which ends within the run too.
template <class Blocks>
[[gnu::always_inline]] inline void in_mirrored_blocks_of_8(const Blocks& blocks,
                                                           const row_set& rows,
                                                           const std::uint8_t* in,
                                                           std::int32_t lo, std::int32_t w) noexcept {
    if (lo <= 0) return;
    if (lo < 8) return blocks.template put<true>(rows, in, 0, w - 8);
    for (std::int32_t x = 0; x + 8 < lo; x += 8) blocks.template put<true>(rows, in, x, w - 8 - x);
    blocks.template put<true>(rows, in, lo - 8, w - lo);
}

// Each block set: widen(rows, in, x0, x1), words [x0, x1) of the rows from bytes in[x0, x1);
// widen_mirrored(rows, in, lo, w), words [w - lo, w) from in[0, lo) in reverse, beside a long
// run; fill(rows, x0, x1, word), words [x0, x1) of the rows set to one word, 16 or more of them.
//
// The sets of 8-word blocks: all but put, which stores one block, shared (and inlined whole into
// the writer of the set's instruction set).
template <class Set>
struct blocks_of_8 {
    void widen(const row_set& rows, const std::uint8_t* in, std::int32_t x0,
               std::int32_t x1) const noexcept {
        in_blocks_of_8(static_cast<const Set&>(*this), rows, in, x0, x1);
    }
    void widen_mirrored(const row_set& rows, const std::uint8_t* in, std::int32_t lo,
                        std::int32_t w) const noexcept {
        in_mirrored_blocks_of_8(static_cast<const Set&>(*this), rows, in, lo, w);
    }
    static void fill(const row_set& rows, std::int32_t x0, std::int32_t x1, std::uint32_t word) noexcept {
        for (std::int32_t i = 0; i < rows.count; ++i) {
            rows::fill_words(reinterpret_cast<pixel_word*>(rows.at(i, x0)), x1 - x0, word,
                             rows::never_string_words);
        }
    }
};

struct sse2_blocks : blocks_of_8<sse2_blocks> {
    __m128i colour, shift;

    sse2_blocks(std::uint32_t c, unsigned s) noexcept
        : colour(_mm_set1_epi32(static_cast<int>(c))), shift(_mm_cvtsi32_si128(static_cast<int>(s))) {}

    template <bool reversed>
    void put(const row_set& rows, const std::uint8_t* in, std::int32_t from,
             std::int32_t x) const noexcept {
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t v;
        std::memcpy(&v, in + from, 8);
        if constexpr (reversed) v = __builtin_bswap64(v);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), zero);
        const __m128i lo = _mm_or_si128(colour, _mm_sll_epi32(_mm_unpacklo_epi16(b, zero), shift));
        const __m128i hi = _mm_or_si128(colour, _mm_sll_epi32(_mm_unpackhi_epi16(b, zero), shift));
        for (std::int32_t i = 0; i < rows.count; ++i) {
            std::uint8_t* const to = rows.at(i, x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), hi);
        }
    }
};

struct avx2_blocks : blocks_of_8<avx2_blocks> {
    __m256i colour;
    __m128i shift;

    [[gnu::target("avx2")]] avx2_blocks(std::uint32_t c, unsigned s) noexcept
        : colour(_mm256_set1_epi32(static_cast<int>(c))), shift(_mm_cvtsi32_si128(static_cast<int>(s))) {}

    template <bool reversed>
    [[gnu::target("avx2")]] void put(const row_set& rows, const std::uint8_t* in,
                                     std::int32_t from, std::int32_t x) const noexcept {
        __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + from));
        if constexpr (reversed) {
            bytes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15));
        }
        const __m256i b = _mm256_cvtepu8_epi32(bytes);
        const __m256i v = _mm256_or_si256(colour, _mm256_sll_epi32(b, shift));
        for (std::int32_t i = 0; i < rows.count; ++i) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.at(i, x)), v);
        }
    }
};

#define VESTRA_AVX512 gnu::target("avx512f,avx512bw,avx512vl")

// 16 words a store, so that an aligned store fills a whole cache line. An edge's last block
// loads and stores only the edge's own bytes and words, masked: a block reaching into a long
// run would read bytes of it that the row of bytes does not hold.
struct avx512_blocks {
    __m512i colour;
    __m128i shift;

    [[VESTRA_AVX512]] avx512_blocks(std::uint32_t c, unsigned s) noexcept
        : colour(_mm512_set1_epi32(static_cast<int>(c))), shift(_mm_cvtsi32_si128(static_cast<int>(s))) {}

    [[VESTRA_AVX512]] void widen(const row_set& rows, const std::uint8_t* in, std::int32_t x0,
                                 std::int32_t x1) const noexcept {
        for (std::int32_t x = x0; x < x1; x += 16) {
            const __mmask16 m = x1 - x >= 16 ? static_cast<__mmask16>(0xffff)
                                             : static_cast<__mmask16>((1u << (x1 - x)) - 1);
            // The zero-masked forms: the plain ones start from an undefined vector, which GCC 12
            // reports as maybe uninitialised. Only the lanes of m are stored either way.
            const __m512i b = _mm512_maskz_cvtepu8_epi32(m, _mm_maskz_loadu_epi8(m, in + x));
            const __m512i v = _mm512_or_si512(colour, _mm512_maskz_sll_epi32(m, b, shift));
            for (std::int32_t i = 0; i < rows.count; ++i) _mm512_mask_storeu_epi32(rows.at(i, x), m, v);
        }
    }
    // Words [w - lo, w) from in[0, lo) in reverse: the block of bytes in[x, x + 16) becomes the
    // words that end at word w - x, its lanes reversed; of a last block of n < 16 bytes, only the
    // top n lanes are stored (with a run of 16 or more between the edges, its 16 words lie in
    // the row). The permutation in its zero-masked form too, as in widen.
    [[VESTRA_AVX512]] void widen_mirrored(const row_set& rows, const std::uint8_t* in,
                                          std::int32_t lo, std::int32_t w) const noexcept {
        const __m512i reverse = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        for (std::int32_t x = 0; x < lo; x += 16) {
            const std::int32_t n = std::min(lo - x, std::int32_t{16});
            const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
            const __m512i b = _mm512_maskz_cvtepu8_epi32(m, _mm_maskz_loadu_epi8(m, in + x));
            const __m512i v = _mm512_or_si512(colour, _mm512_maskz_sll_epi32(m, b, shift));
            const __mmask16 top = static_cast<__mmask16>(0xffff0000u >> n);
            const __m512i mirrored = _mm512_maskz_permutexvar_epi32(top, reverse, v);
            for (std::int32_t i = 0; i < rows.count; ++i) {
                _mm512_mask_storeu_epi32(rows.at(i, w - x - 16), top, mirrored);
            }
        }
    }
    // From a 64-byte boundary (at the words' phase), with one unaligned store before it and one
    // at the end, over words stored with the same value.
    [[VESTRA_AVX512]] static void fill(const row_set& rows, std::int32_t x0, std::int32_t x1,
                                       std::uint32_t word) noexcept {
        const __m512i v = _mm512_set1_epi32(static_cast<int>(word));
        for (std::int32_t i = 0; i < rows.count; ++i) {
            std::uint8_t* p = rows.at(i, x0);
            std::uint8_t* const end = rows.at(i, x1) - 64;
            _mm512_storeu_si512(p, v);
            for (p += (0 - reinterpret_cast<std::uintptr_t>(p)) & 60; p < end; p += 64) {
                _mm512_storeu_si512(p, v);
            }
            _mm512_storeu_si512(end, v);
        }
    }
};
#endif

// Every distinct row of bytes to its rows of the surface: a run of 16 or more words is stored as
// its word and only the edges are widened; a shorter run is widened with the rest. Inlined whole
// (flatten) into a function of the blocks' instruction set. Every value read is kept in a
// local: the surface's stores may alias the caller's structures as far as the compiler knows,
// so it would load their fields again after every store.
template <class Blocks>
void store_rows_in_blocks(const Blocks& blocks, const rows::word_rows& out, const byte_rows& bytes,
                          std::int32_t w, std::int32_t h) noexcept {
    std::uint8_t* const origin = out.origin;
    const std::ptrdiff_t pitch = out.pitch;
    const std::uint32_t colour = out.colour;
    const unsigned alpha_shift = out.alpha_shift;
    const std::uint8_t* const first = bytes.first;
    const std::int32_t* const los = bytes.lo;
    const std::int32_t stride = bytes.stride, last = bytes.last;
    for (std::int32_t k = 0; k <= last; ++k) {
        const std::uint8_t* const in = first + std::ptrdiff_t{k} * stride;
        const row_set rows(origin, pitch, k, last, h);
        const std::int32_t lo = los[k], hi = w - lo;
        if (hi - lo < long_run) {
            blocks.widen(rows, in, 0, w);
            continue;
        }
        blocks.widen(rows, in, 0, lo);
        blocks.fill(rows, lo, hi, colour | (static_cast<std::uint32_t>(in[lo]) << alpha_shift));
        blocks.widen_mirrored(rows, in, lo, w);
    }
}

#if defined(__x86_64__)
[[gnu::flatten]] void store_rows_sse2(const rows::word_rows& out, const byte_rows& bytes,
                                      std::int32_t w, std::int32_t h) noexcept {
    store_rows_in_blocks(sse2_blocks{out.colour, out.alpha_shift}, out, bytes, w, h);
}

[[gnu::target("avx2"), gnu::flatten]] void store_rows_avx2(const rows::word_rows& out,
                                                           const byte_rows& bytes, std::int32_t w,
                                                           std::int32_t h) noexcept {
    store_rows_in_blocks(avx2_blocks{out.colour, out.alpha_shift}, out, bytes, w, h);
}

[[VESTRA_AVX512, gnu::flatten]] void store_rows_avx512(const rows::word_rows& out,
                                                       const byte_rows& bytes, std::int32_t w,
                                                       std::int32_t h) noexcept {
    store_rows_in_blocks(avx512_blocks{out.colour, out.alpha_shift}, out, bytes, w, h);
}

#undef VESTRA_AVX512
#endif

void store_rows(const rows::word_rows& out, const byte_rows& bytes, std::int32_t w,
                std::int32_t h) noexcept {
#if defined(__x86_64__)
    switch (paths::chosen()) {
        case paths::vector_set::avx512: return store_rows_avx512(out, bytes, w, h);
        case paths::vector_set::avx2: return store_rows_avx2(out, bytes, w, h);
        case paths::vector_set::sse2: return store_rows_sse2(out, bytes, w, h);
        case paths::vector_set::scalar: break;
    }
#endif
    store_rows_scalar(out, bytes, w, h);
}

// The filled quadrant's computed bytes, x in [0, n) of each of `count` rows (row k at
// out + k * stride, its offset runs[k].fy, the rows top down so that fy falls): as spans::filled
// gives them, but only the pixels whose square lies between the bounds of filled_bounds take
// the root. Along a row the square falls (weakly) as x rises (dx does), so its coverage-0
// pixels are a prefix and its coverage-1 pixels a suffix. Every square also falls (weakly) from
// one row to the next (dy does, and a rounded sum is monotone in each term), so neither end
// moves right: each is walked left from the row above's, a few steps over all rows in place of
// a test of every pixel. The pixels between, of all rows, are computed together: a few blocks
// in all where computing whole rows takes one or more blocks a row. A row's bytes are stored 8
// at a time, up to 7 past n (the rows of bytes have room, and complete_row stores over them).
void filled_edges(const pixel::filled_geometry& g, float alpha_f, const spans::row_run* runs,
                  std::int32_t count, std::int32_t n, std::uint8_t* out,
                  std::int32_t stride) noexcept {
    constexpr std::int32_t max_columns = 64;
    if (n > max_columns) return spans::filled(g, alpha_f, runs, count, n, out, stride);
    double across[max_columns];  // dx * dx of each column
    for (std::int32_t x = 0; x < n; ++x) {
        // fmax(fx, 0) without the library call: fx is finite here, and the sign of a zero is
        // lost in its square.
        const float fx = pixel::axis_offset(x, g.cx, g.hx);
        const double dx = fx > 0.0f ? static_cast<double>(fx) : 0.0;
        across[x] = dx * dx;
    }
    const pixel::filled_square_bounds bounds = pixel::filled_bounds(g);
    const std::uint64_t clear = pixel::alpha_byte(alpha_f * 0.0f) * std::uint64_t{0x0101010101010101};
    const std::uint64_t full = pixel::alpha_byte(alpha_f * 1.0f) * std::uint64_t{0x0101010101010101};
    // The pending pixels: their squares (padded to whole blocks) and where their bytes go, in
    // batches of 32 (radii from about 20 up fill more than one).
    constexpr std::int32_t batch = 32;
    double squares[batch + 7];
    std::int32_t places[batch];
    std::uint8_t bytes[batch + 7];
    std::int32_t pending = 0;
    const auto flush = [&] {
        const std::int32_t padded = (pending + 7) & ~7;
        for (std::int32_t i = pending; i < padded; ++i) squares[i] = 0.0;
        // Whole blocks: a partial one stores its bytes one at a time.
        spans::filled_squares(g, alpha_f, squares, padded, bytes);
        for (std::int32_t i = 0; i < pending; ++i) out[places[i]] = bytes[i];
        pending = 0;
    };
    std::int32_t a = n, b = n;  // coverage 0 before a, 1 from b
    for (std::int32_t k = 0; k < count; ++k) {
        const double dy = runs[k].fy > 0.0f ? static_cast<double>(runs[k].fy) : 0.0;
        const double down = dy * dy;
        while (a > 0 && across[a - 1] + down < bounds.clear) --a;
        while (b > 0 && across[b - 1] + down <= bounds.full) --b;
        std::uint8_t* const row = out + std::ptrdiff_t{k} * stride;
        for (std::int32_t x = 0; x < b; x += 8) std::memcpy(row + x, &clear, 8);
        for (std::int32_t x = b; x < n; x += 8) std::memcpy(row + x, &full, 8);
        for (std::int32_t x = a; x < b; ++x) {
            if (pending == batch) flush();
            squares[pending] = across[x] + down;
            places[pending] = k * stride + x;
            ++pending;
        }
    }
    flush();
}

}  // namespace

bool fits(std::int32_t w, std::int32_t h, std::int32_t r) noexcept {
    const std::int32_t qh = (h + 1) / 2;
    return w >= min_width && r <= max_radius && std::int64_t{w} * h <= max_pixels && qh <= max_rows &&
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
    filled_edges(g, alpha_f, runs, count, std::min(lo + 1, qw), bytes, stride);
    std::int32_t los[max_rows];
    for (std::int32_t k = 0; k < count; ++k) {
        complete_row(bytes + std::ptrdiff_t{k} * stride, w, lo);
        los[k] = lo;
    }
    store_rows(out, {bytes, los, stride, count - 1}, w, h);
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
    // The edges in whole blocks of 8 pixels (a partial block stores its bytes one at a time):
    // the pixels computed past them are exact too, lie within the row (the least multiple of 8
    // at or above ceil(w / 2) is at most w for w >= 8), and complete_row stores over them.
    const auto in_blocks = [](std::int32_t n) { return (n + 7) & ~7; };
    spans::outline(g, alpha_f, runs, caps, in_blocks(std::min(cap_lo + 1, qw)), bytes, stride);
    std::int32_t los[max_rows];
    for (std::int32_t k = 0; k < caps; ++k) {
        complete_row(row(k), w, cap_lo);
        los[k] = cap_lo;
    }

    std::int32_t t = qh;
    if (caps < qh) {
        // The template row: the band row of least fy (the quadrant's last row), whose bytes are
        // also those of every band row whose run pixels have its coverage (fact 5), the rows from
        // t on (the coverage rises with fy, which falls as y rises).
        const float least = fy(qh - 1);
        const float deepest = pixel::outline_coverage(least, least, g);
        std::int32_t lo_y = caps, hi_y = qh - 1;
        while (lo_y < hi_y) {
            const std::int32_t mid = lo_y + (hi_y - lo_y) / 2;
            if (pixel::outline_coverage(fy(mid), fy(mid), g) == deepest) {
                hi_y = mid;
            } else {
                lo_y = mid + 1;
            }
        }
        t = lo_y;
        const std::int32_t t_lo = first_at_most(qw, g.cx, g.hx, least);
        const spans::row_run first{least, 0};
        spans::outline(g, alpha_f, &first, 1, in_blocks(std::min(t_lo + 1, qw)), row(t), stride);
        complete_row(row(t), w, t_lo);
        los[t] = t_lo;
        for (std::int32_t k = caps; k < t; ++k) {
            const float fy_k = fy(k);
            const std::int32_t lo = first_at_most(qw, g.cx, g.hx, fy_k);
            los[k] = lo;
            // The template's edge in 16-byte blocks (those past lo are stored over next), and
            // the row's own byte at lo, by the pixel function itself: one pixel is not worth a
            // vector block (lo <= qw < w: a pixel of the row in any case).
            for (std::int32_t x = 0; x < lo; x += 16) std::memcpy(row(k) + x, row(t) + x, 16);
            row(k)[lo] = pixel::alpha_byte(
                alpha_f * pixel::outline_coverage(pixel::outline_offset(lo, g.cx, g.hx), fy_k, g));
            complete_row(row(k), w, lo);
        }
    }
    store_rows(out, {bytes, los, stride, std::min(t, qh - 1)}, w, h);
}

}  // namespace vestra::kernels::small
