// Vector forms of blend_pixel. 32-bit pixels run 4 (SSE2), 8 (AVX2) or 16 (AVX-512) to a block in
// 16-bit lanes: s*a + d*(255 - a) + 128 <= 65153, the unsigned 16-bit multiply keeps the low bits
// of a product that is below 2^16 anyway, and the rounding division by 255 of x is
// ((x + 128) * 257) >> 16, one multiply-high, so each lane is the scalar integer. On a surface
// with per-pixel alpha a block takes that form only when every pixel in it is uniform (dA = 255,
// a = 255 or a = 0); any other block takes the division, done exactly in float lanes (over8 in the
// AVX2 form, over16 in the AVX-512 one) and by blend_pixel itself in the SSE2 one, as an SSE2
// block's tail and 24-bit pixels are.
#include "blend_pixels.hpp"

#include "base/word_fill.hpp"
#include "run_blocks.hpp"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VESTRA_BLEND_X86 1
#endif

namespace vestra::kernels::blend {

namespace {

using draw::pixel_target;

std::uint32_t paint_word(const pixel_target& t) noexcept {
    std::uint32_t word = 0;
    std::memcpy(&word, t.colour, 4);
    return word;
}

// The word bits kept by a uniform blend: all but an unused byte, which becomes 0.
std::uint32_t kept_bits(const pixel_target& t) noexcept {
    return t.unused_byte >= 0 ? ~(0xFFu << (8 * t.unused_byte)) : 0xFFFFFFFFu;
}

// Runs of the paint word at full alpha: the word stores both families share. A surface drawn on
// is mostly in the cache already, where vector stores beat string stores (on the processor this
// was measured on, a string store per long run made 640x480 fills 1.4x slower), so none is used.
constexpr std::int32_t no_string_stores = 0x7FFFFFFF;

void store_words_scalar(std::uint8_t* p, std::int32_t n, std::uint32_t word) noexcept {
    for (std::int32_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &word, 4);
}

void store_words(std::uint8_t* p, std::int32_t n, std::uint32_t word) noexcept {
    rows::fill_words(reinterpret_cast<rows::pixel_word*>(p), n, word, no_string_stores);
}

void constant_scalar(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                     std::uint32_t a) noexcept {
    const int step = t.bytes_per_pixel;
    for (std::int32_t i = 0; i < n; ++i) blend_pixel(t, p + i * step, a);
}

void varying_scalar(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                    const std::uint8_t* alpha) noexcept {
    const int step = t.bytes_per_pixel;
    for (std::int32_t i = 0; i < n; ++i) {
        if (alpha[i] != 0) blend_pixel(t, p + i * step, alpha[i]);
    }
}

// 24-bit pixels at full alpha: the three paint bytes over and over.
void store_triples(const pixel_target& t, std::uint8_t* p, std::int32_t n) noexcept {
    for (std::int32_t i = 0; i < n; ++i) std::memcpy(p + 3 * i, t.colour, 3);
}

#ifdef VESTRA_BLEND_X86

// --- SSE2: 4 pixels per block ------------------------------------------------------------------

// The uniform blend of 4 pixels d whose alphas are, per 16-bit lane, a_lo (pixels 0, 1) and
// a_hi (pixels 2, 3); s16 holds the paint bytes of 2 pixels in 16-bit lanes.
inline __m128i uniform4(__m128i d, __m128i s16, __m128i a_lo, __m128i a_hi, __m128i kept) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255), round = _mm_set1_epi16(128);
    auto half = [&](__m128i d16, __m128i a16) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(s16, a16),
                                  _mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)));
        // ((x + 128) * 257) >> 16: the div255_round of x, as one multiply-high.
        return _mm_mulhi_epu16(_mm_add_epi16(t, round), _mm_set1_epi16(257));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(d, zero), a_lo);
    const __m128i hi = half(_mm_unpackhi_epi8(d, zero), a_hi);
    return _mm_and_si128(_mm_packus_epi16(lo, hi), kept);
}

// Are the 4 pixels uniform? Their alpha bytes are 255 wherever a (per 32-bit lane) is not 0 or 255.
inline bool uniform_block4(__m128i d, __m128i a32, int alpha_byte) noexcept {
    if (alpha_byte < 0) return true;
    const __m128i dA = _mm_and_si128(_mm_srli_epi32(d, 8 * alpha_byte), _mm_set1_epi32(0xFF));
    const __m128i ok = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(dA, _mm_set1_epi32(255)), _mm_cmpeq_epi32(a32, _mm_setzero_si128())),
        _mm_cmpeq_epi32(a32, _mm_set1_epi32(255)));
    return _mm_movemask_epi8(ok) == 0xFFFF;
}

inline __m128i paint16_sse2(const pixel_target& t) noexcept {
    const __m128i w = _mm_set1_epi32(static_cast<int>(paint_word(t)));
    return _mm_unpacklo_epi8(w, _mm_setzero_si128());
}

void constant_sse2(const pixel_target& t, std::uint8_t* p, std::int32_t n, std::uint32_t a) noexcept {
    const __m128i s16 = paint16_sse2(t), kept = _mm_set1_epi32(static_cast<int>(kept_bits(t)));
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
    const __m128i a32 = _mm_set1_epi32(static_cast<int>(a));
    std::int32_t i = 0;
    for (; n - i >= 4; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(p + 4 * i);
        const __m128i d = _mm_loadu_si128(at);
        if (uniform_block4(d, a32, t.alpha_byte)) {
            _mm_storeu_si128(at, uniform4(d, s16, a16, a16, kept));
        } else {
            constant_scalar(t, p + 4 * i, 4, a);
        }
    }
    constant_scalar(t, p + 4 * i, n - i, a);
}

void varying_sse2(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                  const std::uint8_t* alpha) noexcept {
    const __m128i s16 = paint16_sse2(t), kept = _mm_set1_epi32(static_cast<int>(kept_bits(t)));
    const __m128i zero = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; n - i >= 4; i += 4) {
        std::int32_t four;
        std::memcpy(&four, alpha + i, 4);
        if (four == 0) continue;
        // a of pixel k in both 16-bit halves of 32-bit lane k, then in 4 lanes of its pixel.
        const __m128i pairs = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero),
                                                 _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero));
        const __m128i a32 = _mm_and_si128(pairs, _mm_set1_epi32(0xFF));
        auto* at = reinterpret_cast<__m128i*>(p + 4 * i);
        const __m128i d = _mm_loadu_si128(at);
        if (!uniform_block4(d, a32, t.alpha_byte)) {
            varying_scalar(t, p + 4 * i, 4, alpha + i);
            continue;
        }
        const __m128i out = uniform4(d, s16, _mm_unpacklo_epi32(pairs, pairs),
                                     _mm_unpackhi_epi32(pairs, pairs), kept);
        const __m128i untouched = _mm_cmpeq_epi32(a32, zero);  // a = 0: not written
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(untouched, d), _mm_andnot_si128(untouched, out)));
    }
    varying_scalar(t, p + 4 * i, n - i, alpha + i);
}

// --- AVX2: 8 pixels per block ------------------------------------------------------------------

#define VESTRA_AVX2 __attribute__((target("avx2")))

[[gnu::always_inline]] VESTRA_AVX2 inline __m256i uniform_half8(__m256i s16, __m256i d16, __m256i a16) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s16, a16),
                                 _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a16)));
    // ((x + 128) * 257) >> 16: the div255_round of x (see constant8_terms).
    return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

[[gnu::always_inline]] VESTRA_AVX2 inline __m256i uniform8(__m256i d, __m256i s16, __m256i a_lo,
                                                           __m256i a_hi, __m256i kept) {
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both work within 128-bit halves, so pixels keep their places.
    const __m256i lo = uniform_half8(s16, _mm256_unpacklo_epi8(d, zero), a_lo);
    const __m256i hi = uniform_half8(s16, _mm256_unpackhi_epi8(d, zero), a_hi);
    return _mm256_and_si256(_mm256_packus_epi16(lo, hi), kept);
}

[[gnu::always_inline]] VESTRA_AVX2 inline bool uniform_block8(__m256i d, __m256i a32, int alpha_byte) {
    if (alpha_byte < 0) return true;
    const __m256i dA = _mm256_and_si256(_mm256_srli_epi32(d, 8 * alpha_byte), _mm256_set1_epi32(0xFF));
    const __m256i ok = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi32(dA, _mm256_set1_epi32(255)),
                        _mm256_cmpeq_epi32(a32, _mm256_setzero_si256())),
        _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255)));
    return _mm256_movemask_epi8(ok) == -1;
}

[[gnu::always_inline]] VESTRA_AVX2 inline __m256i paint16_avx2(const pixel_target& t) {
    const __m256i w = _mm256_set1_epi32(static_cast<int>(paint_word(t)));
    return _mm256_unpacklo_epi8(w, _mm256_setzero_si256());
}

VESTRA_AVX2 void store_words_avx2(std::uint8_t* p, std::int32_t n, std::uint32_t word) {
    rows::fill_words(reinterpret_cast<rows::pixel_word*>(p), n, word, no_string_stores);
}

// Source-over of 8 pixels d (per-pixel alpha at byte t.alpha_byte) at alphas a32 (per 32-bit
// lane, 0 to 255), the division of blend_pixel in each lane: k = dA (255 - a), T = 255 a + k,
// each colour (s a 255 + d k + T div 2) div T and alpha (T + 127) div 255; a pixel at alpha 0
// keeps its bytes.
//
// The division is done in floats, exactly. Every term is an integer below 2^24, so exact in a
// float, and every sum and product below is one too: 255 a, k, T <= 65025; s 255 a and d k
// <= 255 * 65025; the numerator N = s 255 a + d k + T div 2 <= 255.5 T < 2^24; q T <= 255 T.
// The quotient estimate is Q = N * r with r = rcp(T) * (1 + 2^-11). The processor's reciprocal
// has a relative error below 1.5 * 2^-12 (whichever processor: that is the instruction's bound,
// and the AVX-512 one is below 2^-14), and the two float products round by at most 2^-24 each, so
// Q / (N / T) lies within (1 + 2^-11)(1 -+ 1.5 * 2^-12)(1 -+ 2^-24)^2, that is between
// 1 + 2^-13 - 2^-23 (above 1) and 1 + 3.5 * 2^-12. Then N / T <= Q < N / T + 0.22 (N / T <= 255.5),
// so q = trunc(Q) is the floor of N / T or one more, and never above 255, nor Q ever 256 or more
// (no conversion here can go out of range). q T > N (exact) says it is one more; subtracting 1
// there leaves the exact quotient, whatever the reciprocal's precision. T >= 255 wherever a >= 1;
// the maximum with 255 only keeps a pixel at alpha 0 (whose result is dropped) from dividing by 0.
[[gnu::always_inline]] VESTRA_AVX2 inline __m256i over8(const pixel_target& t, __m256i d, __m256i a32) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const int ab = t.alpha_byte;
    constexpr int trunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m256 f255 = _mm256_set1_ps(255.0f), one = _mm256_set1_ps(1.0f);
    const __m256 af = _mm256_cvtepi32_ps(a32);
    const __m256 a255 = _mm256_mul_ps(af, f255);
    const __m256 dA = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srlv_epi32(d, _mm256_set1_epi32(8 * ab)), byte));
    const __m256 k = _mm256_mul_ps(dA, _mm256_sub_ps(f255, af));
    const __m256 total = _mm256_max_ps(_mm256_add_ps(a255, k), f255);
    const __m256 half = _mm256_round_ps(_mm256_mul_ps(total, _mm256_set1_ps(0.5f)), trunc);
    const __m256 r = _mm256_mul_ps(_mm256_rcp_ps(total), _mm256_set1_ps(1.0f + 0x1p-11f));
    // (T + 127) div 255: T <= 65025, so (T + 128 + ((T + 128) >> 8)) >> 8.
    const __m256i t128 = _mm256_add_epi32(_mm256_cvttps_epi32(total), _mm256_set1_epi32(128));
    __m256i out = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_add_epi32(t128, _mm256_srli_epi32(t128, 8)), 8), 8 * ab);
    for (int b = 0; b < 4; ++b) {
        if (b == ab) continue;
        const __m256 db = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(d, 8 * b), byte));
        const __m256 num = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(static_cast<float>(t.colour[b])), a255), _mm256_mul_ps(db, k)),
            half);
        const __m256 q = _mm256_round_ps(_mm256_mul_ps(num, r), trunc);
        const __m256 over = _mm256_cmp_ps(_mm256_mul_ps(q, total), num, _CMP_GT_OQ);  // one too many
        const __m256 exact = _mm256_sub_ps(q, _mm256_and_ps(over, one));
        out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvttps_epi32(exact), 8 * b));
    }
    return _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(a32, _mm256_setzero_si256()));
}

// A constant run's blend, made once: per 16-bit lane s*a + 128 and 255 - a (0 and 0 at an unused
// byte, which makes it 0), and the multiplier of the division. For x <= 65153,
// ((x + 128) * 257) >> 16 is the div255_round of x: one multiply-high in place of two shifts
// and an add (the kernel check tests every value).
struct constant8_terms {
    __m256i source, weight, a32, m257;
};

[[gnu::always_inline]] VESTRA_AVX2 inline constant8_terms constant8_terms_of(const pixel_target& t, std::uint32_t a) {
    std::uint16_t source[4], weight[4];
    for (int b = 0; b < 4; ++b) {
        const bool unused = b == t.unused_byte;
        source[b] = static_cast<std::uint16_t>(unused ? 0 : t.colour[b] * a + 128);
        weight[b] = static_cast<std::uint16_t>(unused ? 0 : 255 - a);
    }
    std::uint64_t source_lanes = 0, weight_lanes = 0;
    std::memcpy(&source_lanes, source, 8);
    std::memcpy(&weight_lanes, weight, 8);
    return {_mm256_set1_epi64x(static_cast<long long>(source_lanes)),
            _mm256_set1_epi64x(static_cast<long long>(weight_lanes)), _mm256_set1_epi32(static_cast<int>(a)),
            _mm256_set1_epi16(257)};
}

// The uniform blend of the 8 pixels d at the run's alpha: per lane (d*(255 - a) + s*a + 128)*257 >> 16.
[[gnu::always_inline]] VESTRA_AVX2 inline __m256i constant8(__m256i d, const constant8_terms& c) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_mulhi_epu16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), c.weight), c.source), c.m257);
    const __m256i hi = _mm256_mulhi_epu16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), c.weight), c.source), c.m257);
    return _mm256_packus_epi16(lo, hi);
}

// The uniform blend of 8 pixels d at alphas a32 (per 32-bit lane); a pixel at alpha 0 keeps d.
[[gnu::always_inline]] VESTRA_AVX2 inline __m256i varying8(__m256i d, __m256i a32, __m256i s16,
                                                           __m256i kept) {
    const __m256i pairs = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
    const __m256i out = uniform8(d, s16, _mm256_unpacklo_epi32(pairs, pairs),
                                 _mm256_unpackhi_epi32(pairs, pairs), kept);
    const __m256i untouched = _mm256_cmpeq_epi32(a32, _mm256_setzero_si256());
    return _mm256_blendv_epi8(out, d, untouched);
}

// The 8 pixels d at the 8 alphas of `eight` (byte k for pixel k) blended, by the uniform form
// or, where a pixel needs it, the division.
[[gnu::always_inline]] VESTRA_AVX2 inline __m256i blended8(const pixel_target& t, __m256i d, std::int64_t eight,
                                                           __m256i s16, __m256i kept) {
    const __m256i a32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
    return uniform_block8(d, a32, t.alpha_byte) ? varying8(d, a32, s16, kept) : over8(t, d, a32);
}

// One block of 8 pixels at p at alpha[0 .. 8).
[[gnu::always_inline]] VESTRA_AVX2 inline void varying_block8(const pixel_target& t, std::uint8_t* p,
                                                              const std::uint8_t* alpha, __m256i s16,
                                                              __m256i kept) {
    std::int64_t eight;
    std::memcpy(&eight, alpha, 8);
    if (eight == 0) return;
    auto* at = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(at, blended8(t, _mm256_loadu_si256(at), eight, s16, kept));
}

// Runs of this many pixels or fewer are blended pixel by pixel: a block would read or write
// pixels outside the run.
constexpr std::int32_t scalar_run = 3;

// The pixels of a run of 4 to 7 as one block of 8 lanes: its first 4 and its last 4, which
// overlap (and their alphas likewise).
[[gnu::always_inline]] VESTRA_AVX2 inline __m256i ends_of_run(const std::uint8_t* p, std::int32_t n) {
    return _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * (n - 4))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

[[gnu::always_inline]] VESTRA_AVX2 inline void store_ends_of_run(std::uint8_t* p, std::int32_t n, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * (n - 4)), _mm256_extracti128_si256(v, 1));
}

// Every load and store stays within the run, with no masks: a masked load would wait for any
// store just before it to the same 32 bytes, such as the run next to it. A run of 8 pixels or
// more ends with the block of its last 8, which overlaps the block before it; a run of 4 to 7 is
// its first 4 and last 4 pixels. Either way the overlapping block is blended from the pixels as
// they were, before any store of the run, so the pixels two blocks share come out the same from
// each (a pixel's bytes depend on that pixel alone).
VESTRA_AVX2 void constant_avx2(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                               std::uint32_t a) {
    if (n <= scalar_run) return constant_scalar(t, p, n, a);
    const constant8_terms c = constant8_terms_of(t, a);
    // The target's fields are read once: the stores could alias them.
    const int alpha_byte = t.alpha_byte;
    const pixel_target target = t;
    // A block needing the division whose pixels are those of the block last divided takes its
    // result again (a pixel's bytes depend on that pixel alone), which spares the division on a
    // surface filled with one translucent colour.
    __m256i previous_in = _mm256_setzero_si256(), previous_out = _mm256_setzero_si256();
    bool divided = false;
    auto blend = [&](__m256i d) VESTRA_AVX2 {
        if (alpha_byte < 0 || uniform_block8(d, c.a32, alpha_byte)) return constant8(d, c);
        if (divided && _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, previous_in)) == -1) return previous_out;
        previous_out = over8(target, d, c.a32);
        previous_in = d;
        divided = true;
        return previous_out;
    };
    if (n < 8) return store_ends_of_run(p, n, blend(ends_of_run(p, n)));
    auto* last = reinterpret_cast<__m256i*>(p + 4 * (n - 8));
    const __m256i last_out = blend(_mm256_loadu_si256(last));
    for (std::int32_t i = 0; n - i > 8; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(p + 4 * i);
        _mm256_storeu_si256(at, blend(_mm256_loadu_si256(at)));
    }
    _mm256_storeu_si256(last, last_out);
}

// As constant_avx2, the pixels at alpha[0 .. n); a block whose alphas are all 0 is not written.
VESTRA_AVX2 void varying_avx2(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                              const std::uint8_t* alpha) {
    if (n <= scalar_run) return varying_scalar(t, p, n, alpha);
    const __m256i s16 = paint16_avx2(t), kept = _mm256_set1_epi32(static_cast<int>(kept_bits(t)));
    std::int64_t eight;
    if (n < 8) {
        std::uint32_t first4, last4;
        std::memcpy(&first4, alpha, 4);
        std::memcpy(&last4, alpha + (n - 4), 4);
        eight = static_cast<std::int64_t>(first4 | (std::uint64_t{last4} << 32));
        if (eight != 0) store_ends_of_run(p, n, blended8(t, ends_of_run(p, n), eight, s16, kept));
        return;
    }
    std::memcpy(&eight, alpha + (n - 8), 8);
    auto* last = reinterpret_cast<__m256i*>(p + 4 * (n - 8));
    const __m256i last_out = blended8(t, _mm256_loadu_si256(last), eight, s16, kept);
    for (std::int32_t i = 0; n - i > 8; i += 8) varying_block8(t, p + 4 * i, alpha + i, s16, kept);
    if (eight != 0) _mm256_storeu_si256(last, last_out);
}

#undef VESTRA_AVX2

// --- AVX-512: 16 pixels per block --------------------------------------------------------------
//
// The same 16-bit lanes, with the rounding division as one multiply-high: for x <= 65153,
// ((x + 128) * 257) >> 16 == ((x + 128) + ((x + 128) >> 8)) >> 8, the div255_round of x (the
// kernel check tests every value). An unused byte's lanes take 0 for both the paint term and the
// destination's weight, which makes that byte 0 with no mask.

#define VESTRA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

// The 16-bit lanes of the four bytes of a pixel, repeated for the two pixels a 128-bit lane holds.
[[gnu::always_inline]] VESTRA_AVX512 inline __m512i pixel_lanes16(const std::uint16_t (&v)[4]) {
    std::uint64_t lanes = 0;
    std::memcpy(&lanes, v, 8);
    return _mm512_set1_epi64(static_cast<long long>(lanes));
}

// Per 16-bit lane of a pixel: 0xFFFF where the byte is blended, 0 at an unused byte.
[[gnu::always_inline]] VESTRA_AVX512 inline __mmask32 blended_lanes(const pixel_target& t) {
    std::uint32_t m = 0xFFFFFFFFu;
    if (t.unused_byte >= 0) {
        for (int pixel = 0; pixel < 8; ++pixel) m &= ~(1u << (4 * pixel + t.unused_byte));
    }
    return m;
}

// Where every pixel of d is uniform for alpha a32 (per 32-bit lane): its alpha byte is 255, or
// its a is 0 or 255.
[[gnu::always_inline]] VESTRA_AVX512 inline bool uniform_block16(__m512i d, __m512i a32, int alpha_byte) {
    if (alpha_byte < 0) return true;
    const __m512i full = _mm512_set1_epi32(static_cast<int>(0xFFu << (8 * alpha_byte)));
    __mmask16 bad = _mm512_cmpneq_epi32_mask(_mm512_and_si512(d, full), full);
    bad = _mm512_mask_cmpneq_epi32_mask(bad, a32, _mm512_setzero_si512());
    return _mm512_mask_cmpneq_epi32_mask(bad, a32, _mm512_set1_epi32(255)) == 0;
}

// The division form of source-over (over8, whose comment shows it exact) for 16 pixels at once,
// with the AVX-512 reciprocal (relative error below 2^-14, within over8's bound). The alpha byte
// is a constant (Ab, as t.alpha_byte), so each byte's shifts are too.
template <int Ab>
[[gnu::always_inline]] VESTRA_AVX512 inline __m512i over16(const pixel_target& t, __m512i d, __m512i a32) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    constexpr int ab = Ab;
    constexpr int trunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m512 f255 = _mm512_set1_ps(255.0f), one = _mm512_set1_ps(1.0f);
    const __m512 af = _mm512_cvtepi32_ps(a32);
    const __m512 a255 = _mm512_mul_ps(af, f255);
    const __m512 dA = _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(d, 8 * ab), byte));
    const __m512 k = _mm512_mul_ps(dA, _mm512_sub_ps(f255, af));
    const __m512 total = _mm512_max_ps(_mm512_add_ps(a255, k), f255);
    const __m512 half = _mm512_roundscale_ps(_mm512_mul_ps(total, _mm512_set1_ps(0.5f)), trunc);
    const __m512 r = _mm512_mul_ps(_mm512_rcp14_ps(total), _mm512_set1_ps(1.0f + 0x1p-11f));
    const __m512i t128 = _mm512_add_epi32(_mm512_cvttps_epi32(total), _mm512_set1_epi32(128));
    __m512i out = _mm512_slli_epi32(_mm512_srli_epi32(_mm512_add_epi32(t128, _mm512_srli_epi32(t128, 8)), 8), 8 * ab);
    for (int b = 0; b < 4; ++b) {
        if (b == ab) continue;
        const __m512 db = _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(d, 8 * b), byte));
        const __m512 num = _mm512_add_ps(
            _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(static_cast<float>(t.colour[b])), a255), _mm512_mul_ps(db, k)),
            half);
        const __m512 q = _mm512_roundscale_ps(_mm512_mul_ps(num, r), trunc);
        const __mmask16 over = _mm512_cmp_ps_mask(_mm512_mul_ps(q, total), num, _CMP_GT_OQ);  // one too many
        const __m512 exact = _mm512_mask_sub_ps(q, over, q, one);
        out = _mm512_or_si512(out, _mm512_slli_epi32(_mm512_cvttps_epi32(exact), 8 * b));
    }
    return _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(a32, _mm512_setzero_si512()), out, d);
}

// A constant run's blend, made once: s*a + 128 and 255 - a per lane (0 and 0 at an unused byte),
// and the multiplier of the division.
struct constant16_terms {
    __m512i source, weight, a32, m257;
};

[[gnu::always_inline]] VESTRA_AVX512 inline constant16_terms constant16_terms_of(const pixel_target& t,
                                                                              std::uint32_t a) {
    std::uint16_t source[4], weight[4];
    for (int b = 0; b < 4; ++b) {
        const bool unused = b == t.unused_byte;
        source[b] = static_cast<std::uint16_t>(unused ? 0 : t.colour[b] * a + 128);
        weight[b] = static_cast<std::uint16_t>(unused ? 0 : 255 - a);
    }
    return {pixel_lanes16(source), pixel_lanes16(weight), _mm512_set1_epi32(static_cast<int>(a)),
            _mm512_set1_epi16(257)};
}

// The uniform blend of the 16 pixels d at the run's alpha: per lane (d*(255 - a) + s*a + 128)*257 >> 16.
[[gnu::always_inline]] VESTRA_AVX512 inline __m512i constant16(__m512i d, const constant16_terms& c) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = _mm512_mulhi_epu16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), c.weight), c.source), c.m257);
    const __m512i hi = _mm512_mulhi_epu16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), c.weight), c.source), c.m257);
    return _mm512_packus_epi16(lo, hi);
}

// A constant run onto a surface with per-pixel alpha at byte Ab: a block takes the division where
// a pixel needs it, and a block that needs it whose pixels are those of the block last divided (as
// on a surface filled with one translucent colour) takes that block's result again: a pixel's
// bytes depend on that pixel alone. Until a block needs the division, blocks take no compare.
template <int Ab>
[[gnu::noinline]] VESTRA_AVX512 void constant_over16(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                                                     const constant16_terms& terms) {
    // Copies, kept in registers: the stores could alias the caller's.
    const pixel_target target = t;
    const constant16_terms c = terms;
    __m512i previous_in = _mm512_setzero_si512(), previous_out = _mm512_setzero_si512();
    bool divided = false;
    run_blocks::blocks16(p, n, [&](std::int32_t i, __m512i* out) VESTRA_AVX512 {
        const __m512i d = _mm512_loadu_si512(p + 4 * i);
        if (divided && _mm512_cmpneq_epi32_mask(d, previous_in) == 0) {
            *out = previous_out;
        } else if (uniform_block16(d, c.a32, Ab)) {
            *out = constant16(d, c);
        } else {
            *out = previous_out = over16<Ab>(target, d, c.a32);
            previous_in = d;
            divided = true;
        }
        return true;
    });
}

// As constant_avx2, 16 pixels a block; shorter runs as constant_avx2. Onto a surface with
// per-pixel alpha a block takes the division where a pixel needs it. (The target's fields are
// read once, before the loop: the stores could alias them.)
VESTRA_AVX512 void constant_avx512(const pixel_target& t, std::uint8_t* p, std::int32_t n, std::uint32_t a) {
    if (n < 16) return constant_avx2(t, p, n, a);
    const constant16_terms c = constant16_terms_of(t, a);
    const int alpha_byte = t.alpha_byte;
    if (alpha_byte < 0) {
        return run_blocks::blocks16(p, n, [&](std::int32_t i, __m512i* out) VESTRA_AVX512 {
            *out = constant16(_mm512_loadu_si512(p + 4 * i), c);
            return true;
        });
    }
    switch (alpha_byte) {
        case 0: return constant_over16<0>(t, p, n, c);
        case 1: return constant_over16<1>(t, p, n, c);
        case 2: return constant_over16<2>(t, p, n, c);
        default: return constant_over16<3>(t, p, n, c);
    }
}
// (Below, the zero-masked forms of widening and casts: some compilers' headers start the
// unmasked ones from an undefined value, which their uninitialised-use warning reports.)
// A varying run's blend, made once: the paint bytes per lane (0 at an unused byte), the lanes
// blended, the byte permutes that put a block's 16 alphas into the 16-bit lanes of their pixels
// for its low and high unpacked halves, and the constants.
struct varying16_terms {
    __m512i source, to_lo, to_hi, full, round, m257;
    __mmask32 blended;
};

[[gnu::always_inline]] VESTRA_AVX512 inline varying16_terms varying16_terms_of(const pixel_target& t) {
    std::uint16_t source[4];
    for (int b = 0; b < 4; ++b) source[b] = static_cast<std::uint16_t>(b == t.unused_byte ? 0 : t.colour[b]);
    // Word w of a half: 128-bit lane w / 8, pixel (w % 8) / 4 of the lane's low pair (or high).
    alignas(64) std::uint8_t lo[64], hi[64];
    for (int w = 0; w < 32; ++w) {
        const int pixel = 4 * (w / 8) + (w % 8) / 4;
        lo[2 * w] = static_cast<std::uint8_t>(pixel);
        hi[2 * w] = static_cast<std::uint8_t>(pixel + 2);
        lo[2 * w + 1] = hi[2 * w + 1] = 0;
    }
    return {pixel_lanes16(source),   _mm512_load_si512(lo),   _mm512_load_si512(hi), _mm512_set1_epi16(255),
            _mm512_set1_epi16(128), _mm512_set1_epi16(257), blended_lanes(t)};
}

// Half of a varying block: per lane (s*a + d*(255 - a) + 128)*257 >> 16, 0 at an unused byte.
[[gnu::always_inline]] VESTRA_AVX512 inline __m512i varying_half16(__m512i d16, __m512i a16,
                                                                  const varying16_terms& v) {
    const __m512i weight = _mm512_maskz_sub_epi16(v.blended, v.full, a16);
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(v.source, a16), v.round),
                                         _mm512_mullo_epi16(d16, weight));
    return _mm512_mulhi_epu16(sum, v.m257);
}

// The uniform blend of the 16 pixels d at alphas[0 .. 16); a pixel at alpha 0 keeps d.
[[gnu::always_inline]] VESTRA_AVX512 inline __m512i varying16(__m512i d, __m128i alphas, const varying16_terms& v) {
    const __mmask16 written = _mm_test_epi8_mask(alphas, alphas);
    const __m512i zero = _mm512_setzero_si512(), wide = _mm512_castsi128_si512(alphas);
    const __mmask64 even = 0x5555555555555555ull;
    const __m512i lo = varying_half16(_mm512_unpacklo_epi8(d, zero), _mm512_maskz_permutexvar_epi8(even, v.to_lo, wide), v);
    const __m512i hi = varying_half16(_mm512_unpackhi_epi8(d, zero), _mm512_maskz_permutexvar_epi8(even, v.to_hi, wide), v);
    return _mm512_mask_blend_epi32(written, d, _mm512_packus_epi16(lo, hi));
}

// A varying run onto a surface with per-pixel alpha at byte Ab: a block takes the division where a
// pixel needs it. (Not inlined, here and in constant_over16: the four forms' vectors would share
// one stack frame, too large for the smallest thread stacks under the address sanitizer.)
template <int Ab>
[[gnu::noinline]] VESTRA_AVX512 void varying_over16(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                                                    const std::uint8_t* alpha, const varying16_terms& terms) {
    // Copies, kept in registers: the stores could alias the caller's.
    const pixel_target target = t;
    const varying16_terms v = terms;
    run_blocks::blocks16(p, n, [&](std::int32_t i, __m512i* out) VESTRA_AVX512 {
        const __m128i alphas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
        if (_mm_testz_si128(alphas, alphas)) return false;
        const __m512i d = _mm512_loadu_si512(p + 4 * i), a32 = _mm512_maskz_cvtepu8_epi32(0xFFFF, alphas);
        *out = uniform_block16(d, a32, Ab) ? varying16(d, alphas, v) : over16<Ab>(target, d, a32);
        return true;
    });
}

// As varying_avx2, 16 pixels a block; shorter runs as varying_avx2. A block whose alphas are all
// 0 is not written; onto a surface with per-pixel alpha a block takes the division where a pixel
// needs it.
VESTRA_AVX512 void varying_avx512(const pixel_target& t, std::uint8_t* p, std::int32_t n,
                                  const std::uint8_t* alpha) {
    if (n < 16) return varying_avx2(t, p, n, alpha);
    const varying16_terms v = varying16_terms_of(t);
    const int alpha_byte = t.alpha_byte;
    if (alpha_byte < 0) {
        return run_blocks::blocks16(p, n, [&](std::int32_t i, __m512i* out) VESTRA_AVX512 {
            const __m128i alphas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
            if (_mm_testz_si128(alphas, alphas)) return false;
            *out = varying16(_mm512_loadu_si512(p + 4 * i), alphas, v);
            return true;
        });
    }
    switch (alpha_byte) {
        case 0: return varying_over16<0>(t, p, n, alpha, v);
        case 1: return varying_over16<1>(t, p, n, alpha, v);
        case 2: return varying_over16<2>(t, p, n, alpha, v);
        default: return varying_over16<3>(t, p, n, alpha, v);
    }
}

#undef VESTRA_AVX512

#endif  // VESTRA_BLEND_X86

}  // namespace

void blend_constant(const pixel_target& t, std::uint8_t* row, std::int32_t x0, std::int32_t n,
                    std::uint32_t a, paths::vector_set set) noexcept {
    if (n <= 0) return;
    std::uint8_t* const first = row + static_cast<std::ptrdiff_t>(x0) * t.bytes_per_pixel;
    if (t.bytes_per_pixel == 3) {
        if (a == 255) return store_triples(t, first, n);
        return constant_scalar(t, first, n, a);
    }
    // Full alpha writes the paint word itself (255 at the alpha byte, 0 at an unused one).
    const bool store = a == 255;
#ifdef VESTRA_BLEND_X86
    if (set == paths::vector_set::avx512) return store ? store_words_avx2(first, n, paint_word(t)) : constant_avx512(t, first, n, a);
    if (paths::has_avx2(set)) return store ? store_words_avx2(first, n, paint_word(t)) : constant_avx2(t, first, n, a);
    if (set == paths::vector_set::sse2) return store ? store_words(first, n, paint_word(t)) : constant_sse2(t, first, n, a);
#endif
    if (store) return store_words_scalar(first, n, paint_word(t));
    constant_scalar(t, first, n, a);
}

#ifdef VESTRA_BLEND_X86
namespace {
// Non-temporal stores of 32 bytes from a 32-byte boundary; the ends as ordinary stores.
__attribute__((target("avx2"))) void stream_words_avx2(std::uint8_t* p, std::int32_t n, std::uint32_t word) {
    const std::size_t bytes = static_cast<std::size_t>(n) * 4;
    const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(p)) & 31;
    if (head % 4 != 0 || bytes < head + 64) {  // words off their boundary, or too short to gain
        store_words_avx2(p, n, word);
        return;
    }
    store_words_avx2(p, static_cast<std::int32_t>(head / 4), word);
    const __m256i w = _mm256_set1_epi32(static_cast<int>(word));
    std::uint8_t* at = p + head;
    std::uint8_t* const end = p + bytes;
    for (; at + 32 <= end; at += 32) _mm256_stream_si256(reinterpret_cast<__m256i*>(at), w);
    store_words_avx2(at, static_cast<std::int32_t>((end - at) / 4), word);
}
}  // namespace
#endif

void stream_paint_words(const pixel_target& t, std::uint8_t* row, std::int32_t x0, std::int32_t n,
                        paths::vector_set set) noexcept {
    if (n <= 0) return;
#ifdef VESTRA_BLEND_X86
    if (t.bytes_per_pixel == 4 && paths::has_avx2(set)) {
        return stream_words_avx2(row + static_cast<std::ptrdiff_t>(x0) * 4, n, paint_word(t));
    }
#endif
    blend_constant(t, row, x0, n, 255, set);
}

void streamed_stores_done() noexcept {
#ifdef VESTRA_BLEND_X86
    _mm_sfence();
#endif
}

void blend_varying(const pixel_target& t, std::uint8_t* row, std::int32_t x0, std::int32_t n,
                   const std::uint8_t* alpha, paths::vector_set set) noexcept {
    if (n <= 0) return;
    std::uint8_t* const first = row + static_cast<std::ptrdiff_t>(x0) * t.bytes_per_pixel;
#ifdef VESTRA_BLEND_X86
    if (t.bytes_per_pixel == 4 && set == paths::vector_set::avx512) return varying_avx512(t, first, n, alpha);
    if (t.bytes_per_pixel == 4 && paths::has_avx2(set)) return varying_avx2(t, first, n, alpha);
    if (t.bytes_per_pixel == 4 && set == paths::vector_set::sse2) return varying_sse2(t, first, n, alpha);
#endif
    varying_scalar(t, first, n, alpha);
}

}  // namespace vestra::kernels::blend
