// The source-over compositor: coverage runs painted into a surface's pixels at one opacity, as
// blend_pixels.hpp blends them. Each pixel's blended alpha is (alpha * coverage + 127) div 255;
// a pixel whose blended alpha is 0 is not written.
#pragma once

#include <cstdint>
#include <vector>

#include "base/kernel_paths.hpp"
#include "coverage_runs.hpp"
#include "pixel_target.hpp"

namespace vestra::kernels::draw {

class blend_sink final : public coverage_sink {
public:
    // Rows come from a window inside the target's clip rectangle, at most `width` pixels wide.
    blend_sink(const pixel_target& target, std::uint32_t alpha, paths::vector_set set,
               std::int32_t width);

    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;
    void rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
              std::int32_t count) noexcept override;

    // The pixels written so far.
    changed_box changed() const noexcept { return changed_; }

private:
    const pixel_target& target_;
    std::uint32_t alpha_;
    paths::vector_set set_;
    // A run's blended alphas, prepared once for all the rows it is painted into.
    struct prepared {
        std::int32_t x, n;
        std::uint32_t constant;  // the alpha of a constant run
        const std::uint8_t* alphas;  // null for a constant run
    };
    std::int32_t prepare(const coverage_run* runs, std::int32_t count, std::int32_t* x0,
                         std::int32_t* x1) noexcept;
    void mark(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) noexcept;

    std::vector<std::uint8_t> alphas_;
    std::vector<prepared> prepared_;
    changed_box changed_{0, 0, 0, 0};
};

}  // namespace vestra::kernels::draw
