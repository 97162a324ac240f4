/*
 * Adapters that stand in front of another coverage_sink and multiply the coverage they are given:
 * one row repeated down a fixed band, rows reflected vertically, or a left half completed with its
 * reflection. Each passes its result straight on to next_.
 */
#include "row_sinks.hpp"

namespace vestra::kernels::draw {

void repeated_rows::row(std::int32_t, const coverage_run* runs, std::int32_t count) noexcept {
    next_.rows(y0_, y1_, runs, count);
}

void mirrored_rows::row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept {
    next_.row(y, runs, count);
    const std::int32_t mirror = sum_ - 1 - y;
    // The middle row of an odd sum is its own mirror (sum 7, row 3); sending it twice would blend
    // it twice.
    if (mirror != y) next_.row(mirror, runs, count);
}

mirrored_columns::mirrored_columns(coverage_sink& next, std::int32_t sum, std::int32_t width,
                                   run_buffers& buffers)
    : next_(next), sum_(sum), half_(sum / 2 + (sum % 2 != 0 ? 1 : 0)), bytes_(buffers.bytes),
      runs_(buffers.runs) {
    // Sized before any row, since runs already queued point into these bytes and growth would move
    // them.
    if (bytes_.size() < static_cast<std::size_t>(width)) bytes_.resize(static_cast<std::size_t>(width));
    // A row has at most one run per pixel.
    runs_.reserve(static_cast<std::size_t>(width) + 1);
}

void mirrored_columns::row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept {
    rows(y, y + 1, runs, count);
}

void mirrored_columns::rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
                            std::int32_t count) noexcept {
    runs_.clear();
    for (std::int32_t k = 0; k < count; ++k) runs_.push_back(runs[k]);
    std::size_t used = 0;
    // Walked backwards so that the mirrored runs come out in ascending x.
    for (std::int32_t k = count - 1; k >= 0; --k) {
        const coverage_run& r = runs[k];
        // Pixel x of the mirror is pixel sum - 1 - x of the run; none left of `half`, where the
        // middle column of an odd sum is already.
        std::int32_t from = sum_ - (r.x + r.n);
        std::int32_t skip = from < half_ ? half_ - from : 0;
        if (skip >= r.n) continue;
        from += skip;
        const std::int32_t n = r.n - skip;
        if (r.bytes == nullptr) {
            runs_.push_back({from, n, nullptr, r.constant});
            continue;
        }
        std::uint8_t* out = bytes_.data() + used;
        // With sum 7, a run over columns 1 to 3 skips one pixel and fills columns 4 and 5 from 2
        // and 1.
        for (std::int32_t i = 0; i < n; ++i) out[i] = r.bytes[r.n - 1 - skip - i];
        used += static_cast<std::size_t>(n);
        runs_.push_back({from, n, out, 0});
    }
    next_.rows(y0, y1, runs_.data(), static_cast<std::int32_t>(runs_.size()));
}

}  // namespace vestra::kernels::draw
