// Which code path the kernels take: the vector instruction set of the spans and row writers,
// whether the row kernels' scratch allocation succeeds, whether their ramp windows settle
// rows (else every ramp is walked, as where a window's estimate misses), and whether the row
// writers use string stores where the processor's are slow (they never do in the module).
//
// The module asks the processor and nothing else: it has no setting. A test build of the
// kernel sources (VESTRA_KERNEL_TEST_PATHS defined, never in the module's build) lets a test
// driver pick each path in turn and refuse the allocation, so that every path, the scalar
// reference that runs after a refused allocation included, is compared on any machine.
#pragma once

namespace vestra::kernels::paths {

// avx512: the AVX2 spans and row writers, with small shapes' rows stored a cache line at a time.
enum class vector_set { scalar, sse2, avx2, avx512 };

// Whether the AVX2 code runs (it does wherever the AVX-512 code does).
constexpr bool has_avx2(vector_set set) noexcept {
    return set == vector_set::avx2 || set == vector_set::avx512;
}

// Whether the processor runs the set's code. AVX-512 only from the processors that also have
// its byte permutes (VBMI): those before them lower the core's clock for a while after any
// 512-bit instruction, which would slow whatever the program runs next.
inline bool processor_has(vector_set set) noexcept {
#if defined(__x86_64__) && defined(__SSE2__)
    switch (set) {
        case vector_set::scalar:
        case vector_set::sse2: return true;
        case vector_set::avx2: return __builtin_cpu_supports("avx2");
        case vector_set::avx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    return set == vector_set::scalar;
#endif
}

#ifndef VESTRA_KERNEL_TEST_PATHS

inline vector_set chosen() noexcept {
    static const vector_set best = [] {
        const vector_set best_first[] = {vector_set::avx512, vector_set::avx2, vector_set::sse2};
        for (const vector_set set : best_first) {
            if (processor_has(set)) return set;
        }
        return vector_set::scalar;
    }();
    return best;
}

inline bool scratch_refused() noexcept { return false; }
inline bool windows_refused() noexcept { return false; }
inline bool strings_forced() noexcept { return false; }
inline void string_store_made() noexcept {}

#else

vector_set chosen() noexcept;
bool scratch_refused() noexcept;
bool windows_refused() noexcept;
bool strings_forced() noexcept;
void string_store_made() noexcept;
// For the test driver only: the set to use (one the processor has), whether the scratch
// allocation fails, whether windows are refused, and whether string stores are used on any
// processor; how many times a window was refused, and how many string stores were made.
void choose(vector_set set) noexcept;
void refuse_scratch(bool refuse) noexcept;
void refuse_windows(bool refuse) noexcept;
long windows_refusals() noexcept;
void force_strings(bool force) noexcept;
long string_stores() noexcept;

#endif

}  // namespace vestra::kernels::paths
