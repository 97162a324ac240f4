#include "pixel_rows.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "base/kernel_paths.hpp"
#include "base/word_fill.hpp"

namespace vestra::kernels::rows {

namespace {

// The word `twin` bytes from p: where a pair of mirrored rows is written in one pass, the same
// word of the other row (twin is 0 for a single row).
inline pixel_word* twin_of(pixel_word* p, std::ptrdiff_t twin) noexcept {
    return reinterpret_cast<pixel_word*>(reinterpret_cast<std::uint8_t*>(p) + twin);
}

// The word that holds byte value v at byte offset i (0 to 3), on either byte order. Built by a
// shift, not through a byte array: a word loaded right after a byte was stored into it waits
// for the store on processors that cannot forward a narrow store to a wider load.
std::uint32_t word_with_byte(unsigned offset, std::uint8_t v) noexcept {
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    const unsigned byte = std::endian::native == std::endian::little ? offset : 3 - offset;
    return std::uint32_t{v} << (8 * byte);
}

// Blocks of words from alpha bytes: `eight` stores the words of from[0, 8) at to[0, 8), `four`
// those of from[0, 4); the reversed forms store them in the opposite order (to[0] carries the
// last byte). One policy per instruction set, each inlined whole into its writer.
//
// Generic vectors for processors other than x86-64.
struct generic_widen {
    std::uint32_t colour;
    unsigned shift;

    using bytes8 = std::uint8_t __attribute__((vector_size(8)));
    using words8 = std::uint32_t __attribute__((vector_size(32)));
    using bytes4 = std::uint8_t __attribute__((vector_size(4)));
    using words4 = std::uint32_t __attribute__((vector_size(16)));

    template <bool reversed>
    void eight(pixel_word* to, const std::uint8_t* from, std::ptrdiff_t twin) const noexcept {
        bytes8 bytes;
        std::memcpy(&bytes, from, 8);
        if constexpr (reversed) bytes = __builtin_shufflevector(bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0);
        const words8 words = (__builtin_convertvector(bytes, words8) << shift) | colour;
        std::memcpy(to, &words, 32);
        if (twin != 0) std::memcpy(twin_of(to, twin), &words, 32);
    }
    template <bool reversed>
    void four(pixel_word* to, const std::uint8_t* from, std::ptrdiff_t twin) const noexcept {
        bytes4 bytes;
        std::memcpy(&bytes, from, 4);
        if constexpr (reversed) bytes = __builtin_shufflevector(bytes, bytes, 3, 2, 1, 0);
        const words4 words = (__builtin_convertvector(bytes, words4) << shift) | colour;
        std::memcpy(to, &words, 16);
        if (twin != 0) std::memcpy(twin_of(to, twin), &words, 16);
    }
};

#if defined(__x86_64__)
// The x86-64 baseline: bytes unpacked against zero (the compiler builds generic conversions
// byte by byte, several times slower), reversed in a general register.
struct sse2_widen {
    __m128i colour, shift;

    sse2_widen(std::uint32_t c, unsigned s) noexcept
        : colour(_mm_set1_epi32(static_cast<int>(c))), shift(_mm_cvtsi32_si128(static_cast<int>(s))) {}

    // The words of the low bytes of v, four from each 16-bit half of the unpacked bytes.
    __m128i unpacked(std::uint64_t v) const noexcept {
        return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
    }
    __m128i words(__m128i b, bool high) const noexcept {
        const __m128i zero = _mm_setzero_si128();
        const __m128i sixteen = high ? _mm_unpackhi_epi16(b, zero) : _mm_unpacklo_epi16(b, zero);
        return _mm_or_si128(colour, _mm_sll_epi32(sixteen, shift));
    }
    static void store(pixel_word* to, __m128i v, std::ptrdiff_t twin) noexcept {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
        if (twin != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(twin_of(to, twin)), v);
    }
    template <bool reversed>
    void eight(pixel_word* to, const std::uint8_t* from, std::ptrdiff_t twin) const noexcept {
        std::uint64_t v;
        std::memcpy(&v, from, 8);
        const __m128i b = unpacked(reversed ? __builtin_bswap64(v) : v);
        store(to, words(b, false), twin);
        store(to + 4, words(b, true), twin);
    }
    template <bool reversed>
    void four(pixel_word* to, const std::uint8_t* from, std::ptrdiff_t twin) const noexcept {
        std::uint32_t v;
        std::memcpy(&v, from, 4);
        store(to, words(unpacked(reversed ? __builtin_bswap32(v) : v), false), twin);
    }
};

// AVX2: one zero-extending conversion of eight bytes to eight words. Inlined by the writer's
// flatten: an AVX2 function cannot be forced inline into the generic loops before those are in
// the AVX2 writer themselves.
struct avx2_widen {
    __m256i colour;
    __m128i shift;

    [[gnu::target("avx2")]] avx2_widen(std::uint32_t c, unsigned s) noexcept
        : colour(_mm256_set1_epi32(static_cast<int>(c))), shift(_mm_cvtsi32_si128(static_cast<int>(s))) {}

    template <bool reversed>
    [[gnu::target("avx2")]] void eight(pixel_word* to, const std::uint8_t* from,
                                       std::ptrdiff_t twin) const noexcept {
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        if constexpr (reversed) {
            b = _mm_shuffle_epi8(b, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15));
        }
        const __m256i words = _mm256_or_si256(colour, _mm256_sll_epi32(_mm256_cvtepu8_epi32(b), shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), words);
        if (twin != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(twin_of(to, twin)), words);
    }
    template <bool reversed>
    [[gnu::target("avx2")]] void four(pixel_word* to, const std::uint8_t* from,
                                      std::ptrdiff_t twin) const noexcept {
        std::uint32_t v;
        std::memcpy(&v, from, 4);
        if constexpr (reversed) v = __builtin_bswap32(v);
        const __m128i b = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v)));
        const __m128i words = _mm_or_si128(_mm256_castsi256_si128(colour), _mm_sll_epi32(b, shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), words);
        if (twin != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(twin_of(to, twin)), words);
    }
};
#endif

// out[i] = the word of edges[i] for lo <= i < hi, eight at a time. The edge bytes live in the
// kernel's own scratch, never in the surface, so no word stored here changes a byte still to be
// read; the last block overlaps the one before it with the same words.
template <class Widen>
[[gnu::always_inline]] inline void widen_words(const Widen& widen, pixel_word* out,
                                               std::ptrdiff_t twin, const std::uint8_t* edges,
                                               std::int32_t lo, std::int32_t hi, std::uint32_t c,
                                               unsigned shift) noexcept {
    if (hi - lo < 8) {
        if (hi - lo >= 4) {
            widen.template four<false>(out + lo, edges + lo, twin);
            widen.template four<false>(out + (hi - 4), edges + (hi - 4), twin);
            return;
        }
        for (std::int32_t i = lo; i < hi; ++i) {
            const std::uint32_t v = c | (std::uint32_t{edges[i]} << shift);
            out[i] = v;
            if (twin != 0) *twin_of(out + i, twin) = v;
        }
        return;
    }
    for (std::int32_t i = lo; i < hi - 8; i += 8) widen.template eight<false>(out + i, edges + i, twin);
    widen.template eight<false>(out + (hi - 8), edges + (hi - 8), twin);
}

// out[w - 1 - i] = the word of edges[i] for lo <= i < hi: the mirror of widen_words, bytes
// [i, i + n) becoming words w - n - i to w - 1 - i, in reverse.
template <class Widen>
[[gnu::always_inline]] inline void widen_words_mirrored(const Widen& widen, pixel_word* out,
                                                        std::ptrdiff_t twin,
                                                        const std::uint8_t* edges, std::int32_t w,
                                                        std::int32_t lo, std::int32_t hi,
                                                        std::uint32_t c, unsigned shift) noexcept {
    if (hi - lo < 8) {
        if (hi - lo >= 4) {
            widen.template four<true>(out + (w - 4 - lo), edges + lo, twin);
            widen.template four<true>(out + (w - hi), edges + (hi - 4), twin);
            return;
        }
        for (std::int32_t i = lo; i < hi; ++i) {
            const std::uint32_t v = c | (std::uint32_t{edges[i]} << shift);
            out[w - 1 - i] = v;
            if (twin != 0) *twin_of(out + (w - 1 - i), twin) = v;
        }
        return;
    }
    for (std::int32_t i = lo; i < hi - 8; i += 8) {
        widen.template eight<true>(out + (w - 8 - i), edges + i, twin);
    }
    widen.template eight<true>(out + (w - hi), edges + (hi - 8), twin);
}

// One row of words: flat pieces as word fills, the others widened from their edge bytes (the
// mirrored right edge reversed), for whichever instruction set the caller is compiled for. With
// a twin (not 0), the row `twin` bytes on gets the same words in the same pass: the pieces are
// worked out and the edge bytes widened once for both. Flat pieces and a run of byte `kept`
// (0 to 255), whose words the rows already hold, are not stored again.
template <class Widen>
[[gnu::always_inline]] inline void write_words(const Widen& widen, pixel_word* const out,
                                               std::ptrdiff_t twin, const row_alpha& row,
                                               std::int32_t w, std::uint32_t c,
                                               unsigned shift, std::int32_t string_words,
                                               int kept = -1) noexcept {
    // Locals, not members: the word stores may alias anything, and would force reloads.
    const std::uint8_t* const edges = row.edges;
    const std::int32_t lo = row.lo, hi = row.hi;
    // A run is filled in one row and then in the twin. Not in one pass over both, block by
    // block: at 640x480 that took 1.1-1.45x as long on one processor, and saved under a tenth
    // on another.
    const auto fill = [&](pixel_word* at, std::int32_t n, std::uint8_t byte) {
        if (byte == kept) return;
        const std::uint32_t value = c | (static_cast<std::uint32_t>(byte) << shift);
        fill_words(at, n, value, string_words);
        if (twin != 0) fill_words(twin_of(at, twin), n, value, string_words);
    };
    // The left edge's pieces in increasing x: widened from the edge bytes, or flat. Found again
    // in decreasing x for the mirrored right edge, not kept in a list: a list is stores between
    // the row's, which slow them on some processors.
    std::int32_t x = 0;
    for (int k = 0; k < row.flat_count; ++k) {
        const std::int32_t f_lo = std::max(row.flats[k].lo, x);
        const std::int32_t f_hi = std::min(row.flats[k].hi, lo);
        if (f_lo >= f_hi) continue;
        if (f_lo > x) widen_words(widen, out, twin, edges, x, f_lo, c, shift);
        fill(out + f_lo, f_hi - f_lo, row.flats[k].byte);
        x = f_hi;
    }
    if (lo > x) widen_words(widen, out, twin, edges, x, lo, c, shift);
    if (hi > lo) fill(out + lo, hi - lo, row.run);
    if (!row.mirrored) {
        widen_words(widen, out, twin, edges, hi, w, c, shift);
        return;
    }
    // The same pieces mirrored, last first, widened again from the edge bytes: reading back the
    // words just written would wait for stores still on their way to the cache. The flats are
    // apart and in increasing x, so each one's start is where the forward pass found it.
    x = lo;
    for (int k = row.flat_count - 1; k >= 0; --k) {
        const std::int32_t f_lo = row.flats[k].lo;
        const std::int32_t f_hi = std::min(row.flats[k].hi, lo);
        if (f_lo >= f_hi) continue;
        if (f_hi < x) widen_words_mirrored(widen, out, twin, edges, w, f_hi, x, c, shift);
        fill(out + (w - f_hi), f_hi - f_lo, row.flats[k].byte);
        x = f_lo;
    }
    if (x > 0) widen_words_mirrored(widen, out, twin, edges, w, 0, x, c, shift);
}

// Rows filled at once by one store: 16 KiB, which the first-level cache holds while the rows'
// other words are stored over them.
constexpr std::int32_t block_words = 4096;

// Rows 1 to n - 1 of contiguous rows (row k at first + k * w) become copies of row 0, already
// written, whose words in [lo, hi) are all equal. A few rows at a time are filled whole with the
// run word by one fill (a string store where runs of string_words take one), and then their
// words outside [lo, hi) are copied from row 0 while still in the first-level cache: one fill's
// start-up per block of rows, not one per row, and no word of row 0 is converted again. The
// copies are blocks of four words, which may reach into the run (any word of row 0 is the
// copy's). Word by word, a narrow edge's few words cost more than the row's fill (64x4096
// outline r2, on one processor: 2.35x a memset's time, 1.30x in blocks) and varied by a fifth
// with where the loop's code happened to lie.
[[gnu::always_inline]] inline void repeat_row(pixel_word* const first, std::int32_t n,
                                              std::int32_t lo, std::int32_t hi, std::int32_t w,
                                              std::int32_t string_words) noexcept {
    const std::int32_t block_rows = std::max<std::int32_t>(1, block_words / w);
    for (std::int32_t y = 1; y < n; y += block_rows) {
        const std::int32_t rows = std::min(block_rows, n - y);
        pixel_word* const block = first + std::ptrdiff_t{y} * w;
        if (hi > lo) fill_words(block, rows * w, first[lo], string_words);
        for (std::int32_t k = 0; k < rows; ++k) {
            pixel_word* const out = block + std::ptrdiff_t{k} * w;
            if (w < 4) {
                for (std::int32_t x = 0; x < w; ++x) out[x] = first[x];
                continue;
            }
            const auto copy = [&](std::int32_t x) {
                const std::int32_t at = std::min(x, w - 4);
                std::memcpy(out + at, first + at, 16);
            };
            for (std::int32_t x = 0; x < lo; x += 4) copy(x);
            for (std::int32_t x = std::max(hi, lo); x < w; x += 4) copy(x);
        }
    }
}

void repeat_row_baseline(pixel_word* first, std::int32_t n, std::int32_t lo, std::int32_t hi,
                         std::int32_t w, std::int32_t string_words) noexcept {
    repeat_row(first, n, lo, hi, w, string_words);
}

// The byte of most of a row's words, of its run's and its flats'.
std::uint8_t most_common_byte(const row_alpha& row) noexcept {
    std::uint8_t byte = row.run;
    std::int64_t most = row.hi > row.lo ? row.hi - row.lo : 0;
    for (int f = 0; f < row.flat_count; ++f) {
        const std::int32_t length = std::min(row.flats[f].hi, row.lo) - row.flats[f].lo;
        const std::int64_t words = row.mirrored ? 2 * std::int64_t{length} : length;
        if (words > most) {
            most = words;
            byte = row.flats[f].byte;
        }
    }
    return byte;
}

// Rows next to each other in memory, rows[k] at first + k * step words (step w, or -w for rows
// going up), as one block: filled first with the word of `byte` by one string store, then each
// row's other words stored over it while the block is still in the first-level cache. The
// string store writes whole cache lines without reading them, as memset does; a row's runs
// each stored on their own take longer (at 640x480 and 1920x1080, on one processor: outline
// caps 5-10% less time this way, filled ones about the same).
template <class Widen>
[[gnu::always_inline]] inline void prefilled_rows(const Widen& widen, pixel_word* const first,
                                                  std::ptrdiff_t step, const paired_row* rows,
                                                  int n, std::int32_t w, std::uint32_t c,
                                                  unsigned shift, std::uint8_t byte) noexcept {
    pixel_word* const lowest = step > 0 ? first : first + (n - 1) * step;
    fill_words(lowest, n * w, c | (static_cast<std::uint32_t>(byte) << shift), 0);
    for (int k = 0; k < n; ++k) {
        write_words(widen, first + k * step, 0, rows[k].row, w, c, shift, never_string_words, byte);
    }
}

void prefilled_rows_baseline(pixel_word* first, std::ptrdiff_t step, const paired_row* rows,
                             int n, std::int32_t w, std::uint32_t c, unsigned shift,
                             std::uint8_t byte) noexcept {
#if defined(__x86_64__)
    prefilled_rows(sse2_widen{c, shift}, first, step, rows, n, w, c, shift, byte);
#else
    prefilled_rows(generic_widen{c, shift}, first, step, rows, n, w, c, shift, byte);
#endif
}

void write_words_baseline(pixel_word* out, std::ptrdiff_t twin, const row_alpha& row,
                          std::int32_t w, std::uint32_t c, unsigned shift,
                          std::int32_t string_words) noexcept {
#if defined(__x86_64__)
    write_words(sse2_widen{c, shift}, out, twin, row, w, c, shift, string_words);
#else
    write_words(generic_widen{c, shift}, out, twin, row, w, c, shift, string_words);
#endif
}

#if defined(__x86_64__)
// The same loops with 32-byte vectors.
[[gnu::target("avx2"), gnu::flatten]] void write_words_avx2(pixel_word* out, std::ptrdiff_t twin,
                                                           const row_alpha& row, std::int32_t w,
                                                           std::uint32_t c, unsigned shift,
                                                           std::int32_t string_words) noexcept {
    write_words(avx2_widen{c, shift}, out, twin, row, w, c, shift, string_words);
}

[[gnu::target("avx2")]] void repeat_row_avx2(pixel_word* first, std::int32_t n, std::int32_t lo,
                                             std::int32_t hi, std::int32_t w,
                                             std::int32_t string_words) noexcept {
    repeat_row(first, n, lo, hi, w, string_words);
}

[[gnu::target("avx2"), gnu::flatten]] void prefilled_rows_avx2(pixel_word* first,
                                                              std::ptrdiff_t step,
                                                              const paired_row* rows, int n,
                                                              std::int32_t w, std::uint32_t c,
                                                              unsigned shift,
                                                              std::uint8_t byte) noexcept {
    prefilled_rows(avx2_widen{c, shift}, first, step, rows, n, w, c, shift, byte);
}
#endif

#if defined(__x86_64__)
// out[0, n) = words[0, n), n >= 8, by stores that bypass the cache for all but the first and
// last 16 bytes (at any alignment of out, those are plain stores that overlap the streamed ones
// with the same bytes).
void stream_words(std::uint8_t* out, const std::uint32_t* words, std::int32_t n) noexcept {
    const auto* in = reinterpret_cast<const std::uint8_t*>(words);
    const std::size_t bytes = static_cast<std::size_t>(n) * 4;
    const auto load = [&](std::size_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load(0));
    const std::size_t start = 16 - (reinterpret_cast<std::uintptr_t>(out) & 15);
    for (std::size_t i = start; i + 16 <= bytes; i += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), load(i));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + bytes - 16), load(bytes - 16));
}
#endif

// The cache of one core (its second level), where a surface that fits is written back and forth
// without reaching memory. There every string store pays a start-up of tens of cycles for lines
// that vector stores write as fast as memset does (measured at 640x480, 1.2 MB: a string store
// per row piece took 1.15-1.3x the time of vector stores over the same bytes).
std::size_t core_cache_bytes() noexcept {
    static const std::size_t bytes = [] {
        const long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return l2 > 0 ? static_cast<std::size_t>(l2) : std::size_t{1} << 20;
    }();
    return bytes;
}

}  // namespace

void word_rows::write(std::int32_t y, const row_alpha& row, std::int32_t w) const noexcept {
    write_pair(y, y, row, w);
}

void word_rows::write_pair(std::int32_t y, std::int32_t twin, const row_alpha& row,
                           std::int32_t w) const noexcept {
    pixel_word* const out = reinterpret_cast<pixel_word*>(origin + y * pitch);
    const std::ptrdiff_t apart = (twin - y) * pitch;
#if defined(__x86_64__)
    if (made != nullptr && w >= 8) {
        pixel_word* const row_words = reinterpret_cast<pixel_word*>(made);
        if (wide) write_words_avx2(row_words, 0, row, w, colour, alpha_shift, string_words);
        else write_words_baseline(row_words, 0, row, w, colour, alpha_shift, string_words);
        stream_words(origin + y * pitch, made, w);
        if (twin != y) stream_words(origin + twin * pitch, made, w);
        return;
    }
    if (wide) return write_words_avx2(out, apart, row, w, colour, alpha_shift, string_words);
#endif
    write_words_baseline(out, apart, row, w, colour, alpha_shift, string_words);
}

void word_rows::write_pairs(const paired_row* rows, int n, std::int32_t w) const noexcept {
    const int block_rows = std::max(1, block_words / w);
    const auto prefilled = [&](std::int32_t y, std::ptrdiff_t step, const paired_row* from,
                               int count, std::uint8_t byte) {
        pixel_word* const first = reinterpret_cast<pixel_word*>(origin + y * pitch);
#if defined(__x86_64__)
        if (wide) return prefilled_rows_avx2(first, step, from, count, w, colour, alpha_shift, byte);
#endif
        prefilled_rows_baseline(first, step, from, count, w, colour, alpha_shift, byte);
    };
    int i = 0;
    while (i < n) {
        const paired_row& r = rows[i];
        if (!blocks || r.twin <= r.y) {
            write_pair(r.y, r.twin, r.row, w);
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && j - i < block_rows && rows[j].y == rows[j - 1].y + 1 &&
               rows[j].twin == rows[j - 1].twin - 1 && rows[j].twin > rows[j].y) {
            ++j;
        }
        // The first row's byte for the block: its rows lie next to each other in the shape.
        const std::uint8_t byte = most_common_byte(r.row);
        prefilled(r.y, w, rows + i, j - i, byte);
        prefilled(r.twin, -std::ptrdiff_t{w}, rows + i, j - i, byte);
        i = j;
    }
}

void word_rows::finish() const noexcept {
#if defined(__x86_64__)
    if (made != nullptr) _mm_sfence();
#endif
}

void word_rows::copy(std::int32_t from, std::int32_t to, std::int32_t lo, std::int32_t hi,
                     std::int32_t w) const noexcept {
    const std::uint8_t* const source = origin + from * pitch;
    std::uint8_t* const target = origin + to * pitch;
    if (hi - lo < long_run_words) {
        std::memcpy(target, source, static_cast<std::size_t>(w) * 4);
        return;
    }
    std::memcpy(target, source, static_cast<std::size_t>(lo) * 4);
    fill_words(reinterpret_cast<pixel_word*>(target) + lo, hi - lo,
               reinterpret_cast<const pixel_word*>(source)[lo], string_words);
    std::memcpy(target + std::ptrdiff_t{hi} * 4, source + std::ptrdiff_t{hi} * 4,
                static_cast<std::size_t>(w - hi) * 4);
}

void word_rows::write_equal(std::int32_t y0, std::int32_t y1, const row_alpha& row,
                            std::int32_t w) const noexcept {
#if defined(__x86_64__)
    if (made != nullptr && w >= 8) {
        // The row made once, streamed to each of the rows.
        pixel_word* const row_words = reinterpret_cast<pixel_word*>(made);
        if (wide) write_words_avx2(row_words, 0, row, w, colour, alpha_shift, string_words);
        else write_words_baseline(row_words, 0, row, w, colour, alpha_shift, string_words);
        for (std::int32_t y = y0; y < y1; ++y) stream_words(origin + y * pitch, made, w);
        return;
    }
#endif
    write(y0, row, w);
    if (pitch != std::ptrdiff_t{4} * w) {
        // Rows apart: a narrow row is as cheap to copy, a wide one is mostly its run.
        for (std::int32_t y = y0 + 1; y < y1; ++y) {
            if (w < long_run_words) {
                copy(y0, y, row.lo, row.hi, w);
            } else {
                write(y, row, w);
            }
        }
        return;
    }
    pixel_word* const first = reinterpret_cast<pixel_word*>(origin + y0 * pitch);
    // Blocks of rows are long runs wherever string stores are used at all.
    const std::int32_t block_string_words =
        string_words == never_string_words ? never_string_words : long_run_words;
#if defined(__x86_64__)
    if (wide) return repeat_row_avx2(first, y1 - y0, row.lo, row.hi, w, block_string_words);
#endif
    repeat_row_baseline(first, y1 - y0, row.lo, row.hi, w, block_string_words);
}

std::optional<word_rows> find_word_rows(const rgb_plane& rgb, const alpha_plane& alpha,
                                        std::int32_t w, std::int32_t h,
                                        const paint& colour) noexcept {
    if (w <= 0 || h <= 0) return std::nullopt;
    if (rgb.stride_x != 4 || alpha.stride_x != 4 || rgb.stride_y != alpha.stride_y) {
        return std::nullopt;
    }
    // Rows must not share bytes: a row is written as a whole, and copied from once written.
    const std::ptrdiff_t pitch = rgb.stride_y;
    if (h > 1 && (pitch < 0 ? -pitch : pitch) < std::ptrdiff_t{4} * w) return std::nullopt;

    // The four bytes of pixel (0, 0) must be four distinct bytes of one 4-byte word.
    const auto at = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t red = at(rgb.data);
    const std::uintptr_t green = red + static_cast<std::uintptr_t>(rgb.stride_channel);
    const std::uintptr_t blue = green + static_cast<std::uintptr_t>(rgb.stride_channel);
    const std::uintptr_t alpha_at = at(alpha.data);
    const std::uintptr_t first = std::min({red, green, blue, alpha_at});
    const std::uintptr_t offsets[4] = {red - first, green - first, blue - first, alpha_at - first};
    unsigned seen = 0;
    for (const std::uintptr_t offset : offsets) {
        if (offset > 3 || (seen & (1u << offset)) != 0) return std::nullopt;
        seen |= 1u << offset;
    }

    word_rows rows{};
#if defined(__x86_64__)
    rows.wide = paths::has_avx2(paths::chosen());
#endif
    rows.origin = reinterpret_cast<std::uint8_t*>(first);
    rows.pitch = pitch;
    const std::size_t span = static_cast<std::size_t>(pitch < 0 ? -pitch : pitch);
#if defined(__x86_64__)
    rows.streaming = span * static_cast<std::size_t>(h) > last_level_cache_bytes() && w >= 8 &&
                     w <= max_streamed_words;
#endif
    if (!fast_string_stores() && !paths::strings_forced()) {
        rows.string_words = never_string_words;
    } else if (span * static_cast<std::size_t>(h) > core_cache_bytes()) {
        rows.string_words = long_run_words;
    }
    // Blocks: measured on one processor, a pill of 400x300 (0.4 of its core's cache) took a
    // tenth longer as blocks, and one of 640x480 (0.9 of it) up to a tenth less.
    rows.blocks = !rows.streaming && pitch == std::ptrdiff_t{4} * w && w >= 8 &&
                  rows.string_words != never_string_words &&
                  span * static_cast<std::size_t>(h) > core_cache_bytes() / 2;
    rows.colour = word_with_byte(static_cast<unsigned>(offsets[0]), colour.red) |
                  word_with_byte(static_cast<unsigned>(offsets[1]), colour.green) |
                  word_with_byte(static_cast<unsigned>(offsets[2]), colour.blue);
    rows.alpha_shift =
        static_cast<unsigned>(std::countr_zero(word_with_byte(static_cast<unsigned>(offsets[3]), 1)));
    return rows;
}

void strided_rows::write(std::int32_t y, const row_alpha& row, std::int32_t w) const noexcept {
    std::uint8_t* rgb_pixel = rgb.data + y * rgb.stride_y;
    std::uint8_t* alpha_pixel = alpha.data + y * alpha.stride_y;
    const std::ptrdiff_t channel = rgb.stride_channel;
    for (std::int32_t x = 0; x < w; ++x) {
        rgb_pixel[0] = colour.red;
        rgb_pixel[channel] = colour.green;
        rgb_pixel[2 * channel] = colour.blue;
        const std::int32_t from = x >= row.hi && row.mirrored ? w - 1 - x : x;
        *alpha_pixel = x >= row.lo && x < row.hi ? row.run : row.edges[from];
        rgb_pixel += rgb.stride_x;
        alpha_pixel += alpha.stride_x;
    }
}

void strided_rows::write_equal(std::int32_t y0, std::int32_t y1, const row_alpha& row,
                               std::int32_t w) const noexcept {
    for (std::int32_t y = y0; y < y1; ++y) write(y, row, w);
}

}  // namespace vestra::kernels::rows
