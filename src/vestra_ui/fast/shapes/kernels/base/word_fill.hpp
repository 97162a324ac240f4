// Runs of one 32-bit word, the stores that every row writer shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel_paths.hpp"

namespace vestra::kernels::rows {

// Whether the processor has fast string stores, which fill_words uses for long runs only there.
bool fast_string_stores() noexcept;

// The bytes past which a surface is taken to outgrow the last-level cache (see word_fill.cpp).
std::size_t last_level_cache_bytes() noexcept;

// A 32-bit word at any byte address, which may share its bytes with the uint8 planes.
using pixel_word = std::uint32_t __attribute__((may_alias, aligned(1)));

// words[0, n) = word. Runs of at least `string_words` use the string store, which on processors
// with fast string stores fills whole cache lines without first reading them (as memset does for
// large sizes) and so writes fresh surface memory about a quarter faster than vector stores;
// shorter runs of a block or more are vector blocks. Either way from a 32-byte boundary (kept at
// the words' own phase, so that every store starts on a word), with one unaligned block before
// it and one at the end (over words stored with the same value): a block that crosses a cache
// line costs two stores, and a string store that starts off a line runs slower. Runs shorter
// than a block are stored word by word.
[[gnu::always_inline]] inline void fill_words(pixel_word* words, std::int32_t n,
                                              std::uint32_t word,
                                              std::int32_t string_words) noexcept {
    if (n < 8) {
        if (n >= 4) {
            // Two blocks of four words, overlapping.
            using quarter = std::uint32_t __attribute__((vector_size(16)));
            quarter lane{};
            lane[0] = word;
            const quarter value = __builtin_shufflevector(lane, lane, 0, 0, 0, 0);
            std::memcpy(words, &value, 16);
            std::memcpy(words + (n - 4), &value, 16);
            return;
        }
        for (std::int32_t x = 0; x < n; ++x) words[x] = word;
        return;
    }
    // A generic vector: one 32-byte store where the caller is compiled for AVX2, two otherwise.
    // Lane 0 copied to every lane: written as `block{} + word`, inlined into the writers, it
    // came out as one insert per lane.
    using block = std::uint32_t __attribute__((vector_size(32)));
    block lane{};
    lane[0] = word;
    const block value = __builtin_shufflevector(lane, lane, 0, 0, 0, 0, 0, 0, 0, 0);
    std::uint8_t* const first = reinterpret_cast<std::uint8_t*>(words);
    std::uint8_t* const last = first + std::size_t(n) * 4 - 32;
    // Inlined whatever the size of the writer it lands in: a call per block would cost
    // several times the store.
    const auto put = [&](std::uint8_t* at) __attribute__((always_inline)) {
        std::memcpy(at, &value, 32);
    };
    put(first);
    const std::size_t skip = (0 - reinterpret_cast<std::uintptr_t>(first)) & 28;
    std::uint8_t* p = first + skip;
#if defined(__x86_64__)
    if (n >= string_words) {
        paths::string_store_made();
        std::size_t count = static_cast<std::size_t>(last + 32 - p) / 4;
        asm volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(word) : "memory");
        return;
    }
#endif
    // Four blocks a turn, then the one to three left: a loop of one store a turn runs at about
    // two thirds of the stores' own rate on some processors (its compare and branch per block).
    for (; p + 96 < last; p += 128) {
        put(p);
        put(p + 32);
        put(p + 64);
        put(p + 96);
    }
    if (p < last) put(p);
    if (p + 32 < last) put(p + 32);
    if (p + 64 < last) put(p + 64);
    put(last);
}

}  // namespace vestra::kernels::rows
