#include "blend_premultiplied.hpp"

#include <cstring>

#include "base/blend_div255.hpp"
#include "blend_pixels.hpp"
#include "run_blocks.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VESTRA_PREMULTIPLIED_X86 1
#endif

namespace vestra::kernels::blend {

namespace {

void run_scalar(const draw::pixel_target& t, std::uint8_t* p, std::int32_t n, const std::uint8_t* coverage,
                std::uint32_t constant, std::uint32_t alpha) noexcept {
    const int step = t.bytes_per_pixel;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t c = coverage != nullptr ? coverage[i] : constant;
        if (c != 0) blend_premultiplied_pixel(t, p + i * step, c, alpha);
    }
}

#if VESTRA_PREMULTIPLIED_X86

// Four 32-bit pixels at p, pixel j at coverage c[j] (each 1..255 or 0 for "keep").
inline void block4(std::uint8_t* p, __m128i c16, const __m128i colour16, const __m128i alpha16,
                   const __m128i keep_bits) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero), d_hi = _mm_unpackhi_epi8(d, zero);
    // c16: the coverage of each pixel in its four lanes (lo: pixels 0 and 1, hi: 2 and 3).
    const __m128i c_lo = _mm_unpacklo_epi16(c16, c16);
    const __m128i c_lo4 = _mm_unpacklo_epi32(c_lo, c_lo), c_hi4 = _mm_unpackhi_epi32(c_lo, c_lo);
    const __m128i k128 = _mm_set1_epi16(128), k127 = _mm_set1_epi16(127), k255 = _mm_set1_epi16(255);
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    auto half = [&](__m128i dh, __m128i ch) {
        // k = (A c + 127) div 255, as (t + (t >> 8)) >> 8 with t = A c + 128.
        const __m128i tk = _mm_add_epi16(_mm_mullo_epi16(alpha16, ch), k128);
        const __m128i k = _mm_srli_epi16(_mm_add_epi16(tk, _mm_srli_epi16(tk, 8)), 8);
        const __m128i keep = _mm_mullo_epi16(dh, _mm_sub_epi16(k255, k));
        const __m128i sum = _mm_adds_epu16(_mm_add_epi16(_mm_mullo_epi16(colour16, ch), k127), keep);
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, magic), 7);  // sum div 255
    };
    const __m128i out = _mm_packus_epi16(half(d_lo, c_lo4), half(d_hi, c_hi4));
    // Pixels at coverage 0 keep their bytes; an unused byte becomes 0.
    const __m128i covered16 = _mm_cmpeq_epi16(c16, zero);
    const __m128i covered_lo = _mm_unpacklo_epi16(covered16, covered16);
    const __m128i none = _mm_unpacklo_epi32(covered_lo, covered_lo);
    const __m128i none_hi = _mm_unpackhi_epi32(covered_lo, covered_lo);
    const __m128i keep_mask = _mm_packs_epi16(none, none_hi);  // 0xFF bytes where c == 0
    const __m128i blended = _mm_and_si128(out, keep_bits);
    const __m128i result = _mm_or_si128(_mm_and_si128(keep_mask, d), _mm_andnot_si128(keep_mask, blended));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), result);
}

// The colour's bytes (its alpha at the alpha byte, 0 at an unused byte) and the bits a blend
// keeps (all but an unused byte's).
struct premultiplied_paint {
    std::uint32_t word, kept;
};

premultiplied_paint paint_of(const draw::pixel_target& t, std::uint32_t alpha) noexcept {
    std::uint8_t bytes[4];
    for (int b = 0; b < 4; ++b) bytes[b] = b == t.alpha_byte ? static_cast<std::uint8_t>(alpha) : t.colour[b];
    if (t.unused_byte >= 0) bytes[t.unused_byte] = 0;
    premultiplied_paint p{0, 0xFFFFFFFFu};
    std::memcpy(&p.word, bytes, 4);
    if (t.unused_byte >= 0) p.kept = ~(0xFFu << (8 * t.unused_byte));
    return p;
}

void run_sse2(const draw::pixel_target& t, std::uint8_t* p, std::int32_t n, const std::uint8_t* coverage,
              std::uint32_t constant, std::uint32_t alpha) noexcept {
    const premultiplied_paint paint = paint_of(t, alpha);
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(paint.word)), zero);
    const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i keep_bits = _mm_set1_epi32(static_cast<int>(paint.kept));
    std::int32_t i = 0;
    const __m128i constant16 = _mm_set1_epi16(static_cast<short>(constant));
    for (; i + 4 <= n; i += 4) {
        __m128i c16 = constant16;
        if (coverage != nullptr) {
            std::uint32_t four = 0;
            std::memcpy(&four, coverage + i, 4);
            c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        }
        block4(p + 4 * i, c16, colour16, alpha16, keep_bits);
    }
    run_scalar(t, p + 4 * i, n - i, coverage != nullptr ? coverage + i : nullptr, constant, alpha);
}

// A constant run's terms, one pixel's four 16-bit lanes each: S c + 128 and 255 - k, both 0 at an
// unused byte (which then comes out 0).
struct constant_lanes {
    std::uint64_t source, keep;
};

constant_lanes lanes_of(const draw::pixel_target& t, std::uint32_t c, std::uint32_t alpha) noexcept {
    const premultiplied_paint paint = paint_of(t, alpha);
    const std::uint32_t k = div255_round(alpha * c);
    std::uint16_t source[4], keep[4];
    for (int b = 0; b < 4; ++b) {
        const bool unused = b == t.unused_byte;
        source[b] = static_cast<std::uint16_t>(unused ? 0 : ((paint.word >> (8 * b)) & 0xFFu) * c + 128);
        keep[b] = static_cast<std::uint16_t>(unused ? 0 : 255 - k);
    }
    constant_lanes lanes{0, 0};
    std::memcpy(&lanes.source, source, 8);
    std::memcpy(&lanes.keep, keep, 8);
    return lanes;
}

// A constant run in AVX2 blocks of eight pixels: S c + 128 and 255 - k per lane are the same for
// every pixel, made once (0 and 0 at an unused byte, which makes it 0); the sum, taken with
// saturation, is floored by 255 as one multiply-high: for y + 1 <= 65535, ((y + 1) * 257) >> 16
// is y div 255, and a saturated sum gives 256, which the pack clamps to 255 as it would the true
// quotient. Every load and store stays within the run, with no masks: a run of 8 or more ends
// with the block of its last 8, blended before any store, which overlaps the block before it;
// shorter runs go as run_sse2.
__attribute__((target("avx2"))) void constant_avx2(const draw::pixel_target& t, std::uint8_t* p, std::int32_t n,
                                                   std::uint32_t c, std::uint32_t alpha) noexcept {
    if (n < 8) return run_sse2(t, p, n, nullptr, c, alpha);
    const constant_lanes lanes = lanes_of(t, c, alpha);
    const std::uint64_t source_lanes = lanes.source, keep_lanes = lanes.keep;
    const __m256i source16 = _mm256_set1_epi64x(static_cast<long long>(source_lanes));
    const __m256i keep16 = _mm256_set1_epi64x(static_cast<long long>(keep_lanes));
    const __m256i m257 = _mm256_set1_epi16(257), zero = _mm256_setzero_si256();
    auto block = [&](__m256i d) __attribute__((target("avx2"))) {
        const __m256i lo = _mm256_adds_epu16(source16, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep16));
        const __m256i hi = _mm256_adds_epu16(source16, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep16));
        return _mm256_packus_epi16(_mm256_mulhi_epu16(lo, m257), _mm256_mulhi_epu16(hi, m257));
    };
    auto* last = reinterpret_cast<__m256i*>(p + 4 * (n - 8));
    const __m256i last_out = block(_mm256_loadu_si256(last));
    for (std::int32_t i = 0; n - i > 8; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(p + 4 * i);
        _mm256_storeu_si256(at, block(_mm256_loadu_si256(at)));
    }
    _mm256_storeu_si256(last, last_out);
}

// A constant run in AVX-512 blocks of 16 pixels, the lanes as constant_avx2's, the blocks as
// run_blocks::blocks16 places them; runs shorter than a block go as constant_avx2.
#define VESTRA_PREMULTIPLIED_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

VESTRA_PREMULTIPLIED_AVX512 void constant_avx512(
    const draw::pixel_target& t, std::uint8_t* p, std::int32_t n, std::uint32_t c, std::uint32_t alpha) noexcept {
    if (n < 16) return constant_avx2(t, p, n, c, alpha);
    const constant_lanes lanes = lanes_of(t, c, alpha);
    const std::uint64_t source_lanes = lanes.source, keep_lanes = lanes.keep;
    const __m512i source16 = _mm512_set1_epi64(static_cast<long long>(source_lanes));
    const __m512i keep16 = _mm512_set1_epi64(static_cast<long long>(keep_lanes));
    const __m512i m257 = _mm512_set1_epi16(257), zero = _mm512_setzero_si512();
    run_blocks::blocks16(p, n, [&](std::int32_t i, __m512i* out) VESTRA_PREMULTIPLIED_AVX512 {
        const __m512i d = _mm512_loadu_si512(p + 4 * i);
        const __m512i lo = _mm512_adds_epu16(source16, _mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), keep16));
        const __m512i hi = _mm512_adds_epu16(source16, _mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), keep16));
        *out = _mm512_packus_epi16(_mm512_mulhi_epu16(lo, m257), _mm512_mulhi_epu16(hi, m257));
        return true;
    });
}

#undef VESTRA_PREMULTIPLIED_AVX512

#endif

}  // namespace

void blend_premultiplied_run(const draw::pixel_target& t, std::uint8_t* row, std::int32_t x0, std::int32_t n,
                             const std::uint8_t* coverage, std::uint32_t constant, std::uint32_t alpha,
                             paths::vector_set set) noexcept {
    std::uint8_t* const p = row + static_cast<std::ptrdiff_t>(x0) * t.bytes_per_pixel;
#if VESTRA_PREMULTIPLIED_X86
    if (set != paths::vector_set::scalar && t.bytes_per_pixel == 4) {
        if (coverage == nullptr && constant != 0 && set == paths::vector_set::avx512) {
            constant_avx512(t, p, n, constant, alpha);
        } else if (coverage == nullptr && constant != 0 && set != paths::vector_set::sse2) {
            constant_avx2(t, p, n, constant, alpha);
        } else {
            run_sse2(t, p, n, coverage, constant, alpha);
        }
        return;
    }
#else
    (void)set;
#endif
    run_scalar(t, p, n, coverage, constant, alpha);
}

}  // namespace vestra::kernels::blend
