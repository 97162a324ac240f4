// The compositor: coverage runs painted into a surface's pixels, as blend_pixels.hpp blends them.
// Source-over: each pixel's blended alpha is (alpha * coverage + 127) div 255; premultiplied:
// each pixel at its coverage and the colour's alpha. A pixel whose blended alpha (or coverage)
// is 0 is not written. (Copy is source-over onto the pixels seen without their alpha: see
// draw_shape.cpp.)
#pragma once

#include <cstdint>
#include <vector>

#include "base/kernel_paths.hpp"
#include "coverage_runs.hpp"
#include "pixel_target.hpp"
#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

// A run's blended alphas, prepared once for all the rows it is painted into.
struct prepared_run {
    std::int32_t x, n;
    std::uint32_t constant;      // the alpha of a constant run
    const std::uint8_t* alphas;  // null for a constant run
};

// The compositor's memory, kept from call to call with the rest of a thread's scratch.
struct blend_scratch {
    std::vector<std::uint8_t> alphas;
    std::vector<prepared_run> prepared;
};

class blend_sink final : public coverage_sink {
public:
    // Rows come from a window inside the target's clip rectangle, at most `width` pixels wide.
    blend_sink(const pixel_target& target, std::uint32_t alpha, paths::vector_set set,
               std::int32_t width, blend_scratch& scratch, bool premultiplied = false);

    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;
    void rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
              std::int32_t count) noexcept override;

    // Full-alpha runs stored past the cache (for shapes larger than the last-level cache).
    void stream_full_runs() noexcept { stream_ = true; }

    // Ends the painting: the pixels written.
    changed_box finish() noexcept;

private:
    const pixel_target& target_;
    std::uint32_t alpha_;
    paths::vector_set set_;
    bool premultiplied_;
    bool stream_ = false, streamed_ = false;
    std::int32_t prepare(const coverage_run* runs, std::int32_t count, std::int32_t* x0,
                         std::int32_t* x1) noexcept;
    void mark(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) noexcept;

    std::vector<std::uint8_t>& alphas_;
    std::vector<prepared_run>& prepared_;
    changed_box changed_{0, 0, 0, 0};
};

}  // namespace vestra::kernels::draw
