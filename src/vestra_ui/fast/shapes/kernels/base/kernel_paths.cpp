// The test build's path choice (see kernel_paths.hpp); the module's build compiles nothing here.
#include "kernel_paths.hpp"

#ifdef VESTRA_KERNEL_TEST_PATHS

#include <atomic>

namespace vestra::kernels::paths {

namespace {

// Starts at the x86-64 baseline without asking the processor, so wider sets run only after
// choose(). Relaxed order is enough for this and the values below: each stands alone and publishes
// no other data.
std::atomic<vector_set> chosen_set{
#if defined(__x86_64__) && defined(__SSE2__)
    vector_set::sse2
#else
    vector_set::scalar
#endif
};
std::atomic<bool> refused{false};
std::atomic<bool> windows_off{false};
std::atomic<long> refusals{0};
std::atomic<bool> strings_on{false};
std::atomic<long> strings_made{0};

}  // namespace

vector_set chosen() noexcept { return chosen_set.load(std::memory_order_relaxed); }
bool scratch_refused() noexcept { return refused.load(std::memory_order_relaxed); }
// Stored unchecked: a set the processor lacks would lead the kernels into instructions it cannot
// run.
void choose(vector_set set) noexcept { chosen_set.store(set, std::memory_order_relaxed); }
void refuse_scratch(bool refuse) noexcept { refused.store(refuse, std::memory_order_relaxed); }
// Asking is what counts: three calls while windows are off add three, and calls while they are on
// add none. Nothing resets the total, so compare readings before and after.
bool windows_refused() noexcept {
    if (!windows_off.load(std::memory_order_relaxed)) return false;
    refusals.fetch_add(1, std::memory_order_relaxed);
    return true;
}
void refuse_windows(bool refuse) noexcept { windows_off.store(refuse, std::memory_order_relaxed); }
long windows_refusals() noexcept { return refusals.load(std::memory_order_relaxed); }
bool strings_forced() noexcept { return strings_on.load(std::memory_order_relaxed); }
void force_strings(bool force) noexcept { strings_on.store(force, std::memory_order_relaxed); }
// fill_words calls this once per run, whatever the run's length.
void string_store_made() noexcept { strings_made.fetch_add(1, std::memory_order_relaxed); }
long string_stores() noexcept { return strings_made.load(std::memory_order_relaxed); }

}  // namespace vestra::kernels::paths

#endif
