// Vector forms of the per-pixel coverage. Why they store the scalar bytes:
//  - int -> double, +, -, *, sqrt (sqrtpd is the IEEE square root) and double -> single are
//    correctly rounded in both forms, in the default rounding mode; no fused multiply-add (the
//    build has -ffp-contract=off and the AVX2 functions do not enable FMA).
//  - maxpd/maxps(a, b) and minps(a, b) are a > b ? a : b and a < b ? a : b, the very definitions
//    of vmax and clamp01 in draw_pixel.hpp, operand for operand.
//  - c * 255 + 0.5 lies in [0.5, 255.5], where cvttps is the truncation of the scalar cast; the
//    product alpha * c8 <= 65025 is exact in single.
//  - A run's last, partial block goes through the scalar function (SSE2) or computes a whole
//    block and keeps the lanes inside the run (AVX2): a lane's arithmetic is its own.
#include "draw_coverage.hpp"

#include <cmath>
#include <cstring>

#include "draw_pixel.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VESTRA_COVERAGE_X86 1
#endif

namespace vestra::kernels::draw::coverage {

namespace {

double box_distance(const box_row& b, double px) noexcept {
    double d = pixel::vmax(pixel::edge_offset(px, b.left, b.right), b.row_offset);
    if (b.corner) {
        const double dx = b.corner_x - px;
        d = pixel::vmax(d, std::sqrt(dx * dx + b.corner_dy2) - b.corner_radius);
    }
    return d;
}

void run_scalar(const box_row& outer, const box_row* inner, std::uint32_t alpha, std::int32_t x0,
                std::int32_t n, std::uint8_t* out) noexcept {
    for (std::int32_t i = 0; i < n; ++i) {
        const double px = static_cast<double>(x0 + i) + 0.5;
        float c = pixel::coverage_of(box_distance(outer, px));
        if (inner != nullptr) c = pixel::outline_coverage(c, pixel::coverage_of(box_distance(*inner, px)));
        out[i] = static_cast<std::uint8_t>(pixel::paint_alpha(alpha, c));
    }
}

#ifdef VESTRA_COVERAGE_X86

// --- SSE2: 4 pixels per block, as two pairs of doubles ------------------------------------------

inline __m128d distance2(const box_row& b, __m128d px) noexcept {
    const __m128d hx = _mm_max_pd(_mm_sub_pd(_mm_set1_pd(b.left), px),
                                  _mm_sub_pd(px, _mm_set1_pd(b.right)));
    __m128d d = _mm_max_pd(hx, _mm_set1_pd(b.row_offset));
    if (b.corner) {
        const __m128d dx = _mm_sub_pd(_mm_set1_pd(b.corner_x), px);
        const __m128d s = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_set1_pd(b.corner_dy2));
        d = _mm_max_pd(d, _mm_sub_pd(_mm_sqrt_pd(s), _mm_set1_pd(b.corner_radius)));
    }
    return d;
}

// coverage_of for 4 pixels starting at x.
inline __m128 coverage4(const box_row& b, std::int32_t x) noexcept {
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d lo = _mm_add_pd(_mm_cvtepi32_pd(_mm_setr_epi32(x, x + 1, 0, 0)), half);
    const __m128d hi = _mm_add_pd(_mm_cvtepi32_pd(_mm_setr_epi32(x + 2, x + 3, 0, 0)), half);
    const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(distance2(b, lo)), _mm_cvtpd_ps(distance2(b, hi)));
    const __m128 c = _mm_max_ps(_mm_sub_ps(_mm_set1_ps(0.5f), d), _mm_setzero_ps());
    return _mm_min_ps(c, _mm_set1_ps(1.0f));
}

void run_sse2(const box_row& outer, const box_row* inner, std::uint32_t alpha, std::int32_t x0,
              std::int32_t n, std::uint8_t* out) noexcept {
    const __m128 alpha_f = _mm_set1_ps(static_cast<float>(alpha));
    std::int32_t i = 0;
    for (; n - i >= 4; i += 4) {
        const std::int32_t x = x0 + i;
        __m128 c = coverage4(outer, x);
        if (inner != nullptr) c = _mm_max_ps(_mm_sub_ps(c, coverage4(*inner, x)), _mm_setzero_ps());
        const __m128 c8 = _mm_cvtepi32_ps(
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f))));
        __m128i t = _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(alpha_f, c8)), _mm_set1_epi32(128));
        t = _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t, t), t);
        const std::int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &four, 4);
    }
    run_scalar(outer, inner, alpha, x0 + i, n - i, out + i);
}

// --- AVX2: 8 pixels per block, as two quadruples of doubles ---------------------------------------

#define VESTRA_AVX2 __attribute__((target("avx2")))

[[gnu::always_inline]] VESTRA_AVX2 inline __m256d distance4(const box_row& b, __m256d px) {
    const __m256d hx = _mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(b.left), px),
                                     _mm256_sub_pd(px, _mm256_set1_pd(b.right)));
    __m256d d = _mm256_max_pd(hx, _mm256_set1_pd(b.row_offset));
    if (b.corner) {
        const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(b.corner_x), px);
        const __m256d s = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_set1_pd(b.corner_dy2));
        d = _mm256_max_pd(d, _mm256_sub_pd(_mm256_sqrt_pd(s), _mm256_set1_pd(b.corner_radius)));
    }
    return d;
}

[[gnu::always_inline]] VESTRA_AVX2 inline __m256 coverage8(const box_row& b, std::int32_t x) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d lo = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), half);
    const __m256d hi =
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(x + 4, x + 5, x + 6, x + 7)), half);
    const __m256 d = _mm256_set_m128(_mm256_cvtpd_ps(distance4(b, hi)), _mm256_cvtpd_ps(distance4(b, lo)));
    const __m256 c = _mm256_max_ps(_mm256_sub_ps(_mm256_set1_ps(0.5f), d), _mm256_setzero_ps());
    return _mm256_min_ps(c, _mm256_set1_ps(1.0f));
}

// 8 pixels from x into out[0 .. 8).
[[gnu::always_inline]] VESTRA_AVX2 inline void block8(const box_row& outer, const box_row* inner,
                                                      __m256i a, std::int32_t x, std::uint8_t* out) {
    __m256 c = coverage8(outer, x);
    if (inner != nullptr) c = _mm256_max_ps(_mm256_sub_ps(c, coverage8(*inner, x)), _mm256_setzero_ps());
    const __m256i c8 = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(a, c8), _mm256_set1_epi32(128));
    t = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    const long long bytes = _mm_cvtsi128_si64(_mm_packus_epi16(words, words));
    std::memcpy(out, &bytes, 8);
}

// The last, partial block computes all 8 lanes (each lane is the same arithmetic whatever its
// neighbours) and keeps those inside the run.
VESTRA_AVX2 void run_avx2(const box_row& outer, const box_row* inner, std::uint32_t alpha,
                          std::int32_t x0, std::int32_t n, std::uint8_t* out) {
    const __m256i a = _mm256_set1_epi32(static_cast<int>(alpha));
    std::int32_t i = 0;
    for (; n - i >= 8; i += 8) block8(outer, inner, a, x0 + i, out + i);
    if (i < n) {
        std::uint8_t last[8];
        block8(outer, inner, a, x0 + i, last);
        std::memcpy(out + i, last, static_cast<std::size_t>(n - i));
    }
}

#undef VESTRA_AVX2

#endif  // VESTRA_COVERAGE_X86

}  // namespace

void paint_alpha_run(const box_row& outer, const box_row* inner, std::uint32_t alpha,
                     std::int32_t x0, std::int32_t n, std::uint8_t* out, path p) noexcept {
    if (n <= 0) return;
#ifdef VESTRA_COVERAGE_X86
    if (p == path::avx2) return run_avx2(outer, inner, alpha, x0, n, out);
    if (p == path::sse2) return run_sse2(outer, inner, alpha, x0, n, out);
#endif
    run_scalar(outer, inner, alpha, x0, n, out);
}

}  // namespace vestra::kernels::draw::coverage
