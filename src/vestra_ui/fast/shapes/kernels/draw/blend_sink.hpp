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

    // The pixels written so far.
    changed_box changed() const noexcept { return changed_; }

private:
    const pixel_target& target_;
    std::uint32_t alpha_;
    paths::vector_set set_;
    std::vector<std::uint8_t> alphas_;
    changed_box changed_{0, 0, 0, 0};
};

}  // namespace vestra::kernels::draw
