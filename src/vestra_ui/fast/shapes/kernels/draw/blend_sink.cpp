/*
 * Paints coverage runs into a surface's pixels. Runs shared by a band of rows are turned into
 * alphas once, then each is painted down the whole band by the kernel that suits it, and the band
 * is added to the box of changed pixels that finish() hands back. The alpha and run buffers are
 * borrowed from the caller's scratch and overwritten for each band, so one scratch must not serve
 * two sinks painting at the same time.
 */
#include "blend_sink.hpp"

#include <algorithm>
#include <cstring>

#include "base/blend_div255.hpp"
#include "blend_pixels.hpp"
#include "blend_premultiplied.hpp"

namespace vestra::kernels::draw {

blend_sink::blend_sink(const pixel_target& target, std::uint32_t alpha, paths::vector_set set,
                       std::int32_t width, blend_scratch& scratch, bool premultiplied)
    : target_(target), alpha_(alpha), set_(set), premultiplied_(premultiplied), alphas_(scratch.alphas),
      prepared_(scratch.prepared) {
    // Sized before any painting because prepared runs point into alphas_: growing it halfway
    // through prepare() would leave earlier runs dangling.
    if (alphas_.size() < static_cast<std::size_t>(width)) alphas_.resize(static_cast<std::size_t>(width));
    // A row has at most one run per pixel.
    prepared_.reserve(static_cast<std::size_t>(width) + 1);
}

// Returns how many runs are left to paint and sets [x0, x1) to the columns they span. The varying
// runs of one call must together fit the constructor's width, since nothing here grows alphas_.
std::int32_t blend_sink::prepare(const coverage_run* runs, std::int32_t count, std::int32_t* x0,
                                 std::int32_t* x1) noexcept {
    // Premultiplied runs keep their coverage: the colour's alpha enters pixel by pixel.
    auto paint = [&](std::uint32_t c) {
        return alpha_ == 255 || premultiplied_ ? c : blend::div255_round(alpha_ * c);
    };
    prepared_.clear();
    std::size_t used = 0;
    *x0 = *x1 = 0;
    auto mark_x = [&](std::int32_t from, std::int32_t to) {
        if (*x1 <= *x0) {
            *x0 = from;
            *x1 = to;
        } else {
            *x0 = std::min(*x0, from);
            *x1 = std::max(*x1, to);
        }
    };
    for (std::int32_t k = 0; k < count; ++k) {
        const coverage_run& run = runs[k];
        if (run.bytes == nullptr) {
            const std::uint32_t a = paint(run.constant);
            if (a == 0) continue;
            prepared_.push_back({run.x, run.n, a, nullptr});
            mark_x(run.x, run.x + run.n);
            continue;
        }
        std::uint8_t* const out = alphas_.data() + used;
        // Zeros at both ends are trimmed: alphas 0 0 40 90 0 at x = 10 give first 2 and last 3, so
        // a run of 2 pixels at x = 12. Zeros between painted pixels stay in the run.
        std::int32_t first = run.n, last = -1;
        for (std::int32_t i = 0; i < run.n; ++i) {
            const auto a = static_cast<std::uint8_t>(paint(run.bytes[i]));
            out[i] = a;
            if (a != 0) {
                first = std::min(first, i);
                last = i;
            }
        }
        // Advances by the untrimmed length, so the next run cannot overwrite alphas that a kept
        // run points to.
        used += static_cast<std::size_t>(run.n);
        if (last < 0) continue;
        prepared_.push_back({run.x + first, last + 1 - first, 0, out + first});
        mark_x(run.x + first, run.x + last + 1);
    }
    return static_cast<std::int32_t>(prepared_.size());
}

void blend_sink::mark(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) noexcept {
    if (x1 <= x0) return;
    // A box without width means nothing is marked yet; taking its zeros into the minimums would
    // stretch it to the origin.
    if (changed_.x1 <= changed_.x0) {
        changed_ = {x0, y0, x1, y1};
        return;
    }
    // Mirrored rows arrive out of order.
    changed_.x0 = std::min(changed_.x0, x0);
    changed_.x1 = std::max(changed_.x1, x1);
    changed_.y0 = std::min(changed_.y0, y0);
    changed_.y1 = std::max(changed_.y1, y1);
}

changed_box blend_sink::finish() noexcept {
    if (streamed_) blend::streamed_stores_done();
    return changed_;
}

void blend_sink::row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept {
    rows(y, y + 1, runs, count);
}

void blend_sink::rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
                      std::int32_t count) noexcept {
    std::int32_t x0 = 0, x1 = 0;
    const std::int32_t n = prepare(runs, count, &x0, &x1);
    if (n == 0) return;
    const int step = target_.bytes_per_pixel;
    for (const prepared_run& p : prepared_) {
        std::uint8_t* first = target_.origin + static_cast<std::ptrdiff_t>(y0) * target_.pitch +
                              static_cast<std::ptrdiff_t>(p.x) * step;
        // Comes before the shortcuts for 255 below: here p.constant is bare coverage, so 255 does
        // not mean opaque.
        if (premultiplied_) {
            for (std::int32_t y = y0; y < y1; ++y, first += target_.pitch) {
                blend::blend_premultiplied_run(target_, first - static_cast<std::ptrdiff_t>(p.x) * step, p.x, p.n,
                                               p.alphas, p.constant, alpha_, set_);
            }
            continue;
        }
        // A short strip painted at full alpha down many rows (the straight sides of a shape) is
        // the paint's bytes stored, here, rather than a run call a row.
        if (p.alphas == nullptr && p.constant == 255 && p.n <= 8) {
            // Eight pixels of 4 bytes fill it. At 3 bytes a pixel each copy's fourth byte is
            // overwritten by the next, and the last one lies beyond `bytes`, so it never reaches
            // the surface.
            std::uint8_t word[32];
            for (std::int32_t i = 0; i < p.n; ++i) std::memcpy(word + i * step, target_.colour, 4);
            const std::size_t bytes = static_cast<std::size_t>(p.n * step);
            for (std::int32_t y = y0; y < y1; ++y, first += target_.pitch) std::memcpy(first, word, bytes);
            continue;
        }
        const bool stream = stream_ && p.alphas == nullptr && p.constant == 255;
        // Stays set across calls, so that finish() knows streamed stores are to be completed.
        streamed_ = streamed_ || stream;
        for (std::int32_t y = y0; y < y1; ++y, first += target_.pitch) {
            std::uint8_t* const row = first - static_cast<std::ptrdiff_t>(p.x) * step;
            if (stream) {
                blend::stream_paint_words(target_, row, p.x, p.n, set_);
            } else if (p.alphas == nullptr) {
                blend::blend_constant(target_, row, p.x, p.n, p.constant, set_);
            } else {
                blend::blend_varying(target_, row, p.x, p.n, p.alphas, set_);
            }
        }
    }
    mark(y0, y1, x0, x1);
}

}  // namespace vestra::kernels::draw
