// The processor query of the word stores (see word_fill.hpp).
#include "word_fill.hpp"

#include <unistd.h>

#include <algorithm>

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

// Past this many bytes a surface is taken to outgrow the last-level cache. That is the cache's
// size as the system reports it, but at most 16 MiB: the reported size is the whole chip's (480
// MiB on the machine this was tuned on), shared by all of its cores, where one core's writes
// keep only a few MiB. Measured there against a memset of the same bytes: at 1920x1080 (8 MiB)
// cached stores take 1.0-1.3x its time and streamed ones 3-4x; at 4096x4096 (64 MiB) cached
// ones take 1.0-1.2x and streamed ones 0.7-1.1x.
std::size_t last_level_cache_bytes() noexcept {
    static const std::size_t bytes = [] {
        constexpr std::size_t most = std::size_t{16} << 20;
        const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return l3 > 0 ? std::min(static_cast<std::size_t>(l3), most) : most;
    }();
    return bytes;
}

}  // namespace vestra::kernels::rows
