// Writing whole rows of pixels whose alpha bytes are known: the colour bytes are the same at
// every pixel, so a row is described by its alpha bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "shape_kernels.hpp"

namespace vestra::kernels::rows {

// Runs of equal words at least this long are stored with the string store where the surface
// outgrows a core's cache; a row narrower than this has no such run, and is as cheap to copy as
// to write.
constexpr std::int32_t long_run_words = 256;
// No run is this long: a writer's string_words where string stores are not used.
constexpr std::int32_t never_string_words = std::numeric_limits<std::int32_t>::max();

// Stretches of a row's left edge, x in [lo, hi), whose bytes are all `byte` (edges[x] holds them
// too): a writer may store them as runs of one word rather than widen them byte by byte.
struct flat_stretch {
    std::int32_t lo = 0, hi = 0;
    std::uint8_t byte = 0;
};
constexpr int max_flat_stretches = 3;

// A row's alpha bytes: edges[x] for x < lo, `run` for lo <= x < hi, and for x >= hi either
// edges[x] or, in a mirrored row (hi == w - lo), the byte of x's mirror w - 1 - x. `flats`,
// in increasing x and apart, are stretches of x < lo known to be flat.
struct row_alpha {
    const std::uint8_t* edges;
    std::int32_t lo, hi;
    std::uint8_t run;
    bool mirrored;
    flat_stretch flats[max_flat_stretches]{};
    int flat_count = 0;
};

// Row y, and row twin if that is another, become `row`.
struct paired_row {
    std::int32_t y, twin;
    row_alpha row;
};

// The usual 32-bit pixel: the three colour bytes and the alpha byte of a pixel lie in one
// 4-byte word, words 4 bytes apart along x, rows `pitch` bytes apart and not overlapping.
// Every pixel is then one store of the colour word with the alpha byte put in place.
struct word_rows {
    std::uint8_t* origin;  // first byte of the word of pixel (0, 0)
    std::ptrdiff_t pitch;
    std::uint32_t colour;  // the colour bytes in their places, 0 in the alpha byte
    unsigned alpha_shift;  // where the alpha byte sits in the word
    bool wide = false;     // write with AVX2
    // The surface is larger than the last-level cache, and rows are no wider than
    // max_streamed_words: rows are best made in a cached row and sent out with stores that
    // bypass the cache, which would only evict the row for nothing.
    bool streaming = false;
    // That cached row, of w words, where the caller has given one (rows are written in place
    // where it has not). Memory of the caller's, not the stack: a thread's stack may be as
    // small as 32 KiB.
    std::uint32_t* made = nullptr;
    // Runs of at least this many equal words are stored with the string store: the long runs
    // where the surface outgrows the core's cache, else only runs of many rows; none where the
    // processor's string stores are slow (never_string_words).
    std::int32_t string_words = 4096;
    // Rows one after another in memory are best written a block of them at a time (string
    // stores are used, and the surface is more than half a core's cache): the row kernel then
    // gives its cap rows to write_pairs in runs.
    bool blocks = false;

    void write(std::int32_t y, const row_alpha& row, std::int32_t w) const noexcept;
    // Rows y and twin (another row, or y itself) both become `row`, in one pass.
    void write_pair(std::int32_t y, std::int32_t twin, const row_alpha& row,
                    std::int32_t w) const noexcept;
    // Each of rows[0, n) in turn as write_pair, the same bytes; where `blocks`, a run of rows
    // one after another whose twins are one after another too is two blocks.
    void write_pairs(const paired_row* rows, int n, std::int32_t w) const noexcept;
    // Row `to` becomes a copy of row `from`, already written, whose words in [lo, hi) are all
    // equal: a long run of them is stored, not copied (nothing of it is read), the rest copied.
    void copy(std::int32_t from, std::int32_t to, std::int32_t lo, std::int32_t hi,
              std::int32_t w) const noexcept;
    // Rows y0 to y1 - 1 all become `row`.
    void write_equal(std::int32_t y0, std::int32_t y1, const row_alpha& row,
                     std::int32_t w) const noexcept;
    // After the last row: streamed stores are ordered before anything that follows.
    void finish() const noexcept;
};

// Rows up to this many words are made in a cached row when streaming; wider ones are written
// in place.
constexpr std::int32_t max_streamed_words = 4096;

// The word layout of the two planes, worked out from the byte addresses and strides of the
// four bytes of a pixel (never from an assumed channel order); none for any other layout.
std::optional<word_rows> find_word_rows(const rgb_plane& rgb, const alpha_plane& alpha,
                                        std::int32_t w, std::int32_t h,
                                        const paint& colour) noexcept;

// Any strides: byte by byte, pixel after pixel in increasing x, red, green, blue, then alpha,
// the order of the scalar kernels, so that even views whose bytes overlap end up the same.
struct strided_rows {
    rgb_plane rgb;
    alpha_plane alpha;
    paint colour;

    void write(std::int32_t y, const row_alpha& row, std::int32_t w) const noexcept;
    void write_equal(std::int32_t y0, std::int32_t y1, const row_alpha& row,
                     std::int32_t w) const noexcept;
};

}  // namespace vestra::kernels::rows
