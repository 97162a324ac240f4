// Vector forms of the per-pixel arithmetic: SSE2 (4 pixels, the x86-64 baseline) and AVX2
// (8 pixels, chosen at run time). Each block is the scalar function of shape_pixel.hpp lane by
// lane; the comments name the scalar step. Why the results are bit-identical:
//  - int->float, float->double, double->float, +, -, *, sqrt are correctly rounded in both
//    forms (round to nearest, the default mode); sqrtpd is the IEEE square root, like sqrt().
//  - The coverage (float)(0.5 - (double)x) of a single x is the single subtraction 0.5f - x:
//    both operands are single, and a double carries more than 2 * 24 + 2 bits, so rounding their
//    difference to double and then to single gives the correctly rounded single difference (also
//    checked for all 2^32 values of x). The conversions of the scalar form are left out.
//  - Likewise the outline's (float)((inside + (double)outside) - (double)inner) is single
//    arithmetic: inside = fmin(fmaxf(fx, fy), 0) is below 0 only where fx and fy both are, and
//    then outside is 0, so one of the two is 0 and their sum is exact in single too; the
//    subtraction is then one operation on two singles, as above. minps(v, 0) gives the value
//    minpd gives on v widened (v or +0, NaN giving 0), which the widening keeps exactly.
//  - No fused multiply-add: the build has -ffp-contract=off and the AVX2 functions do not
//    enable FMA, so dx*dx + dy*dy rounds twice, as in the scalar code.
//  - maxpd(v, 0) returns 0 for a NaN v and +0 for v = -0; fmax(v, 0) returns 0 or +-0. Only
//    squares and sums of these zeros follow, which are +0 either way. minpd(v, 0) likewise for
//    fmin; its -0/+0 difference reaches only inside + outside with outside = +0 (both offsets
//    <= 0 there), which is +0 either way.
//  - maxps(fx, fy) equals fmaxf(fx, fy) except for a NaN fy and the sign of a zero result;
//    the outline runs here only with a finite fy, and the zero's sign vanishes as above.
//  - A run's last, partial block computes lanes past its end (their x may wrap, harmlessly)
//    and stores only the lanes inside.
//  - The clamps are the same two ordered comparisons (a NaN coverage passes through), and the
//    alpha byte keeps the explicit range test: cvttps gives 0x80000000 for NaN and out of
//    range, which the mask turns into the stored 0.
#include "span_kernels.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VESTRA_SPANS_X86 1
#endif

#include <cmath>
#include <cstring>

#include "base/kernel_paths.hpp"

namespace vestra::kernels::spans {

namespace {

using pixel::alpha_byte;

// The per-pixel functions themselves, for processors without the vector sets (and for tests).
void filled_scalar(const pixel::filled_geometry& g, float fy, float alpha_f, std::int32_t x0,
                   std::int32_t n, std::uint8_t* out) noexcept {
    const double dy = std::fmax(static_cast<double>(fy), 0.0);
    for (std::int32_t i = 0; i < n; ++i) {
        const double dx = pixel::filled_offset(x0 + i, g.cx, g.hx);
        out[i] = alpha_byte(alpha_f * pixel::filled_coverage(dx, dy, g));
    }
}

void filled_squares_scalar(const pixel::filled_geometry& g, float alpha_f, const double* squares,
                           std::int32_t n, std::uint8_t* out) noexcept {
    for (std::int32_t i = 0; i < n; ++i) {
        out[i] = alpha_byte(alpha_f * pixel::filled_coverage_of_square(squares[i], g));
    }
}

void outline_scalar(const pixel::outline_geometry& g, float fy, float alpha_f, std::int32_t x0,
                    std::int32_t n, std::uint8_t* out) noexcept {
    for (std::int32_t i = 0; i < n; ++i) {
        const float fx = pixel::outline_offset(x0 + i, g.cx, g.hx);
        out[i] = alpha_byte(alpha_f * pixel::outline_coverage(fx, fy, g));
    }
}

#ifdef VESTRA_SPANS_X86

// --- SSE2: 4 pixels per block ----------------------------------------------------------------

// The first n (1 to 8) bytes of `bytes`, lowest first: one store for a whole block, bytes one by
// one for a partial one rather than a library memcpy of variable size.
inline void store_low_bytes(std::uint64_t bytes, std::uint8_t* out, std::int64_t n) noexcept {
    if (n == 8) {
        std::memcpy(out, &bytes, 8);
    } else if (n == 4) {
        const auto low = static_cast<std::uint32_t>(bytes);
        std::memcpy(out, &low, 4);
    } else {
        for (std::int64_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(bytes >> (8 * k));
    }
}

// |float(x) - centre| - half_extent for x, x+1, x+2, x+3 (axis_offset).
inline __m128 offsets4(std::int32_t x, __m128 centre, __m128 half_extent) noexcept {
    const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
    const __m128 diff = _mm_sub_ps(_mm_cvtepi32_ps(xs), centre);
    return _mm_sub_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), diff), half_extent);
}

inline __m128d low_pd(__m128 v) noexcept { return _mm_cvtps_pd(v); }
inline __m128d high_pd(__m128 v) noexcept { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
inline __m128 to_ps(__m128d low, __m128d high) noexcept {
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// if (c < 0) c = 0; else if (c > 1) c = 1;  (NaN unchanged)
inline __m128 clamp4(__m128 c) noexcept {
    c = _mm_andnot_ps(_mm_cmplt_ps(c, _mm_setzero_ps()), c);
    const __m128 above = _mm_cmpgt_ps(c, _mm_set1_ps(1.0f));
    return _mm_or_ps(_mm_and_ps(above, _mm_set1_ps(1.0f)), _mm_andnot_ps(above, c));
}

// alpha_byte(alpha_f * c) for 4 lanes, of which the first min(room, 4) are stored at out.
inline void store_bytes4(__m128 alpha_f, __m128 c, std::uint8_t* out, std::int64_t room) noexcept {
    const __m128 p = _mm_mul_ps(alpha_f, c);
    const __m128 valid = _mm_and_ps(_mm_cmpge_ps(p, _mm_set1_ps(-2147483648.0f)),
                                    _mm_cmplt_ps(p, _mm_set1_ps(2147483648.0f)));
    __m128i v = _mm_and_si128(_mm_cvttps_epi32(p), _mm_castps_si128(valid));
    v = _mm_and_si128(v, _mm_set1_epi32(0xFF));  // the low 8 bits
    v = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
    store_low_bytes(static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)), out, room < 4 ? room : 4);
}

// One row's run in blocks of 4. Inlined into the loops over rows, which hoist the constants.
[[gnu::always_inline]] inline void filled_row_sse2(const pixel::filled_geometry& g, float fy,
                                                   float alpha_f, std::int32_t x0,
                                                   std::int64_t n, std::uint8_t* out) noexcept {
    const __m128 cx = _mm_set1_ps(g.cx), hx = _mm_set1_ps(g.hx), r = _mm_set1_ps(g.r);
    const __m128 alpha = _mm_set1_ps(alpha_f);
    const __m128d zero = _mm_setzero_pd();
    const __m128 half_ps = _mm_set1_ps(0.5f);
    const __m128d dy = _mm_max_pd(_mm_set1_pd(static_cast<double>(fy)), zero);  // fmax(fy, 0)
    const __m128d dy2 = _mm_mul_pd(dy, dy);
    for (std::int64_t i = 0; i < n; i += 4) {
        const std::int32_t x = static_cast<std::int32_t>(x0 + i);
        const __m128 fx = offsets4(x, cx, hx);
        const __m128d dx_lo = _mm_max_pd(low_pd(fx), zero);  // fmax(fx, 0) in double
        const __m128d dx_hi = _mm_max_pd(high_pd(fx), zero);
        const __m128 dist = to_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx_lo, dx_lo), dy2)),
                                  _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx_hi, dx_hi), dy2)));
        const __m128 t = _mm_sub_ps(dist, r);
        const __m128 cov = _mm_sub_ps(half_ps, t);  // (float)(0.5 - (double)t): see the top
        store_bytes4(alpha, clamp4(cov), out + i, n - i);
    }
}

[[gnu::always_inline]] inline void outline_row_sse2(const pixel::outline_geometry& g, float fy,
                                                    float alpha_f, std::int32_t x0,
                                                    std::int64_t n, std::uint8_t* out) noexcept {
    const __m128 cx = _mm_set1_ps(g.cx), hx = _mm_set1_ps(g.hx), fy4 = _mm_set1_ps(fy);
    const __m128 half_width = _mm_set1_ps(g.half), alpha = _mm_set1_ps(alpha_f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128d zero = _mm_setzero_pd();
    const __m128d oy = _mm_max_pd(_mm_set1_pd(static_cast<double>(fy)), zero);  // fmax(fy, 0)
    const __m128d oy2 = _mm_mul_pd(oy, oy);
    const __m128 inner = _mm_set1_ps(g.inner), half_ps = _mm_set1_ps(0.5f);
    for (std::int64_t i = 0; i < n; i += 4) {
        const std::int32_t x = static_cast<std::int32_t>(x0 + i);
        const __m128 fx = offsets4(x, cx, hx);
        const __m128d ox_lo = _mm_max_pd(low_pd(fx), zero);
        const __m128d ox_hi = _mm_max_pd(high_pd(fx), zero);
        const __m128 outside = to_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ox_lo, ox_lo), oy2)),
                                     _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ox_hi, ox_hi), oy2)));
        const __m128 larger = _mm_max_ps(fx, fy4);  // fmaxf(fx, fy)
        const __m128 inside = _mm_min_ps(larger, _mm_setzero_ps());  // fmin(., 0): see the top
        const __m128 d = _mm_sub_ps(_mm_add_ps(inside, outside), inner);
        const __m128 band = _mm_sub_ps(_mm_andnot_ps(sign, d), half_width);  // |d| - half
        const __m128 cov = _mm_sub_ps(half_ps, band);  // (float)(0.5 - (double)band)
        store_bytes4(alpha, clamp4(cov), out + i, n - i);
    }
}

void filled_sse2(const pixel::filled_geometry& g, float alpha_f, const row_run* runs,
                 std::int32_t count, std::int32_t n, std::uint8_t* out,
                 std::ptrdiff_t stride) noexcept {
    for (std::int32_t k = 0; k < count; ++k) {
        filled_row_sse2(g, runs[k].fy, alpha_f, runs[k].x0, n, out + k * stride);
    }
}

void filled_squares_sse2(const pixel::filled_geometry& g, float alpha_f, const double* squares,
                         std::int32_t n, std::uint8_t* out) noexcept {
    const __m128 r = _mm_set1_ps(g.r), alpha = _mm_set1_ps(alpha_f), half = _mm_set1_ps(0.5f);
    for (std::int64_t i = 0; i < n; i += 4) {
        const __m128 dist = to_ps(_mm_sqrt_pd(_mm_loadu_pd(squares + i)),
                                  _mm_sqrt_pd(_mm_loadu_pd(squares + i + 2)));
        const __m128 cov = _mm_sub_ps(half, _mm_sub_ps(dist, r));
        store_bytes4(alpha, clamp4(cov), out + i, n - i);
    }
}

void outline_sse2(const pixel::outline_geometry& g, float alpha_f, const row_run* runs,
                  std::int32_t count, std::int32_t n, std::uint8_t* out,
                  std::ptrdiff_t stride) noexcept {
    for (std::int32_t k = 0; k < count; ++k) {
        outline_row_sse2(g, runs[k].fy, alpha_f, runs[k].x0, n, out + k * stride);
    }
}

// --- AVX2: 8 pixels per block ----------------------------------------------------------------

#define VESTRA_AVX2 __attribute__((target("avx2")))

VESTRA_AVX2 inline __m256 offsets8(std::int32_t x, __m256 centre, __m256 half_extent) noexcept {
    const __m256i xs =
        _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 diff = _mm256_sub_ps(_mm256_cvtepi32_ps(xs), centre);
    return _mm256_sub_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), diff), half_extent);
}

VESTRA_AVX2 inline __m256d low_pd(__m256 v) noexcept {
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
VESTRA_AVX2 inline __m256d high_pd(__m256 v) noexcept {
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
VESTRA_AVX2 inline __m256 to_ps(__m256d low, __m256d high) noexcept {
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

VESTRA_AVX2 inline __m256 clamp8(__m256 c) noexcept {
    c = _mm256_andnot_ps(_mm256_cmp_ps(c, _mm256_setzero_ps(), _CMP_LT_OQ), c);
    const __m256 above = _mm256_cmp_ps(c, _mm256_set1_ps(1.0f), _CMP_GT_OQ);
    return _mm256_blendv_ps(c, _mm256_set1_ps(1.0f), above);
}

VESTRA_AVX2 inline void store_bytes8(__m256 alpha_f, __m256 c, std::uint8_t* out,
                                     std::int64_t room) noexcept {
    const __m256 p = _mm256_mul_ps(alpha_f, c);
    const __m256 valid =
        _mm256_and_ps(_mm256_cmp_ps(p, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ),
                      _mm256_cmp_ps(p, _mm256_set1_ps(2147483648.0f), _CMP_LT_OQ));
    __m256i v = _mm256_and_si256(_mm256_cvttps_epi32(p), _mm256_castps_si256(valid));
    v = _mm256_and_si256(v, _mm256_set1_epi32(0xFF));  // the low 8 bits
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    store_low_bytes(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words))),
                    out, room < 8 ? room : 8);
}

// Each row in blocks of 8, the last one partial: a short run (most of a small shape's) is one
// block, not two of SSE2.
VESTRA_AVX2 void filled_avx2(const pixel::filled_geometry& g, float alpha_f, const row_run* runs,
                             std::int32_t count, std::int32_t n, std::uint8_t* out,
                             std::ptrdiff_t stride) noexcept {
    const __m256 cx = _mm256_set1_ps(g.cx), hx = _mm256_set1_ps(g.hx), r = _mm256_set1_ps(g.r);
    const __m256 alpha = _mm256_set1_ps(alpha_f);
    const __m256d zero = _mm256_setzero_pd();
    const __m256 half = _mm256_set1_ps(0.5f);
    for (std::int32_t k = 0; k < count; ++k) {
        const float fy = runs[k].fy;
        const std::int32_t x0 = runs[k].x0;
        std::uint8_t* const row = out + k * stride;
        const __m256d dy = _mm256_max_pd(_mm256_set1_pd(static_cast<double>(fy)), zero);
        const __m256d dy2 = _mm256_mul_pd(dy, dy);
        std::int64_t i = 0;
        for (; i < n; i += 8) {
            const std::int32_t x = static_cast<std::int32_t>(x0 + i);
            const __m256 fx = offsets8(x, cx, hx);
            const __m256d dx_lo = _mm256_max_pd(low_pd(fx), zero);
            const __m256d dx_hi = _mm256_max_pd(high_pd(fx), zero);
            const __m256 dist =
                to_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx_lo, dx_lo), dy2)),
                      _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx_hi, dx_hi), dy2)));
            const __m256 t = _mm256_sub_ps(dist, r);
            const __m256 cov = _mm256_sub_ps(half, t);  // (float)(0.5 - (double)t): see the top
            store_bytes8(alpha, clamp8(cov), row + i, n - i);
        }
    }
}

VESTRA_AVX2 void filled_squares_avx2(const pixel::filled_geometry& g, float alpha_f,
                                     const double* squares, std::int32_t n,
                                     std::uint8_t* out) noexcept {
    const __m256 r = _mm256_set1_ps(g.r), alpha = _mm256_set1_ps(alpha_f);
    const __m256 half = _mm256_set1_ps(0.5f);
    for (std::int64_t i = 0; i < n; i += 8) {
        const __m256 dist = to_ps(_mm256_sqrt_pd(_mm256_loadu_pd(squares + i)),
                                  _mm256_sqrt_pd(_mm256_loadu_pd(squares + i + 4)));
        const __m256 cov = _mm256_sub_ps(half, _mm256_sub_ps(dist, r));
        store_bytes8(alpha, clamp8(cov), out + i, n - i);
    }
}

VESTRA_AVX2 void outline_avx2(const pixel::outline_geometry& g, float alpha_f,
                              const row_run* runs, std::int32_t count, std::int32_t n,
                              std::uint8_t* out, std::ptrdiff_t stride) noexcept {
    const __m256 cx = _mm256_set1_ps(g.cx), hx = _mm256_set1_ps(g.hx);
    const __m256 half_width = _mm256_set1_ps(g.half);
    const __m256 alpha = _mm256_set1_ps(alpha_f), sign = _mm256_set1_ps(-0.0f);
    const __m256d zero = _mm256_setzero_pd();
    const __m256 inner = _mm256_set1_ps(g.inner);
    const __m256 half = _mm256_set1_ps(0.5f);
    for (std::int32_t k = 0; k < count; ++k) {
        const float fy = runs[k].fy;
        const std::int32_t x0 = runs[k].x0;
        std::uint8_t* const row = out + k * stride;
        const __m256 fy8 = _mm256_set1_ps(fy);
        const __m256d oy = _mm256_max_pd(_mm256_set1_pd(static_cast<double>(fy)), zero);
        const __m256d oy2 = _mm256_mul_pd(oy, oy);
        std::int64_t i = 0;
        for (; i < n; i += 8) {
            const std::int32_t x = static_cast<std::int32_t>(x0 + i);
            const __m256 fx = offsets8(x, cx, hx);
            const __m256d ox_lo = _mm256_max_pd(low_pd(fx), zero);
            const __m256d ox_hi = _mm256_max_pd(high_pd(fx), zero);
            const __m256 outside =
                to_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ox_lo, ox_lo), oy2)),
                      _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ox_hi, ox_hi), oy2)));
            const __m256 larger = _mm256_max_ps(fx, fy8);
            const __m256 inside = _mm256_min_ps(larger, _mm256_setzero_ps());
            const __m256 d = _mm256_sub_ps(_mm256_add_ps(inside, outside), inner);
            const __m256 band = _mm256_sub_ps(_mm256_andnot_ps(sign, d), half_width);
            const __m256 cov = _mm256_sub_ps(half, band);  // (float)(0.5 - (double)band)
            store_bytes8(alpha, clamp8(cov), row + i, n - i);
        }
    }
}

#undef VESTRA_AVX2

#endif  // VESTRA_SPANS_X86

}  // namespace

void filled(const pixel::filled_geometry& g, float alpha_f, const row_run* runs,
            std::int32_t count, std::int32_t n, std::uint8_t* out, std::ptrdiff_t stride) noexcept {
    if (count <= 0 || n <= 0) return;
    switch (paths::chosen()) {
#ifdef VESTRA_SPANS_X86
        case paths::vector_set::avx512:
        case paths::vector_set::avx2:
            return filled_avx2(g, alpha_f, runs, count, n, out, stride);
        case paths::vector_set::sse2:
            return filled_sse2(g, alpha_f, runs, count, n, out, stride);
#endif
        default:
            for (std::int32_t k = 0; k < count; ++k) {
                filled_scalar(g, runs[k].fy, alpha_f, runs[k].x0, n, out + k * stride);
            }
    }
}

void filled_squares(const pixel::filled_geometry& g, float alpha_f, const double* squares,
                    std::int32_t n, std::uint8_t* out) noexcept {
    if (n <= 0) return;
    switch (paths::chosen()) {
#ifdef VESTRA_SPANS_X86
        case paths::vector_set::avx512:
        case paths::vector_set::avx2: return filled_squares_avx2(g, alpha_f, squares, n, out);
        case paths::vector_set::sse2: return filled_squares_sse2(g, alpha_f, squares, n, out);
#endif
        default: return filled_squares_scalar(g, alpha_f, squares, n, out);
    }
}

void outline(const pixel::outline_geometry& g, float alpha_f, const row_run* runs,
             std::int32_t count, std::int32_t n, std::uint8_t* out,
             std::ptrdiff_t stride) noexcept {
    if (count <= 0 || n <= 0) return;
    switch (paths::chosen()) {
#ifdef VESTRA_SPANS_X86
        case paths::vector_set::avx512:
        case paths::vector_set::avx2:
            return outline_avx2(g, alpha_f, runs, count, n, out, stride);
        case paths::vector_set::sse2:
            return outline_sse2(g, alpha_f, runs, count, n, out, stride);
#endif
        default:
            for (std::int32_t k = 0; k < count; ++k) {
                outline_scalar(g, runs[k].fy, alpha_f, runs[k].x0, n, out + k * stride);
            }
    }
}

}  // namespace vestra::kernels::spans
