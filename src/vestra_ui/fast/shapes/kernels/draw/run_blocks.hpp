// Runs of 32-bit pixels in AVX-512 blocks of 16, for the blending kernels.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

namespace vestra::kernels::run_blocks {

#define VESTRA_RUN_BLOCKS_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

// The blocks of 16 pixels of a run of n >= 16 at p: its first block, blocks on 64-byte
// boundaries (where the pixels' words are on theirs: a block across two cache lines is slower to
// load and store), and its last block. Every load and store stays within the run, with no masks:
// a masked load would wait for any store just before it to the same bytes, such as the run next
// to it. `block(i, &out)` blends the block at pixel i into out, or returns false where it is not
// to be written. A block that overlaps one before it is blended before that one is stored (the
// first and last blocks before any store, the first on a boundary before the first block's
// store), so the pixels two blocks share come out the same from each: a pixel's bytes depend on
// that pixel alone.
template <class Block>
[[gnu::always_inline]] VESTRA_RUN_BLOCKS_AVX512 inline void blocks16(std::uint8_t* p, std::int32_t n, Block&& block) {
    const std::int32_t lead = static_cast<std::int32_t>(((0 - reinterpret_cast<std::uintptr_t>(p)) & 63) + 3) / 4;
    __m512i first{}, last{}, next{};
    const bool first_written = block(0, &first), last_written = block(n - 16, &last);
    std::int32_t i = lead;
    if (i + 16 <= n) {
        const bool next_written = block(i, &next);
        if (first_written) _mm512_storeu_si512(p, first);
        if (next_written) _mm512_storeu_si512(p + 4 * i, next);
        for (i += 16; i + 16 <= n; i += 16) {
            if (block(i, &next)) _mm512_storeu_si512(p + 4 * i, next);
        }
    } else if (first_written) {
        _mm512_storeu_si512(p, first);
    }
    if (last_written) _mm512_storeu_si512(p + 4 * (n - 16), last);
}

#undef VESTRA_RUN_BLOCKS_AVX512

}  // namespace vestra::kernels::run_blocks

#endif
