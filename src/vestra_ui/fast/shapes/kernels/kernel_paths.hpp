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

enum class vector_set { scalar, sse2, avx2 };

#ifndef VESTRA_KERNEL_TEST_PATHS

inline vector_set chosen() noexcept {
#if defined(__x86_64__) && defined(__SSE2__)
    return __builtin_cpu_supports("avx2") ? vector_set::avx2 : vector_set::sse2;
#else
    return vector_set::scalar;
#endif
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
