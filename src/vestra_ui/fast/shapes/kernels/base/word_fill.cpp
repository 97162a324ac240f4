// The processor query of the word stores (see word_fill.hpp).
#include "word_fill.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vestra::kernels::rows {

// Whether the processor has fast string stores (ERMS): without them a string store writes
// fresh memory no faster than vector stores and starts up slower (measured on one such
// processor at 640x480: per row 1.3-1.45x the time of vector stores, over the whole surface
// 1.15x), so it is never used.
bool fast_string_stores() noexcept {
#if defined(__x86_64__)
    static const bool fast = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 9)) != 0;
    }();
    return fast;
#else
    return false;
#endif
}

}  // namespace vestra::kernels::rows
