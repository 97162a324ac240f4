#include "blend_sink.hpp"

#include <algorithm>

#include "base/blend_div255.hpp"
#include "blend_pixels.hpp"

namespace vestra::kernels::draw {

blend_sink::blend_sink(const pixel_target& target, std::uint32_t alpha, paths::vector_set set,
                       std::int32_t width)
    : target_(target), alpha_(alpha), set_(set), alphas_(static_cast<std::size_t>(width)) {}

void blend_sink::row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept {
    std::uint8_t* const row = target_.origin + static_cast<std::ptrdiff_t>(y) * target_.pitch;
    auto paint = [&](std::uint32_t c) {
        return alpha_ == 255 ? c : blend::div255_round(alpha_ * c);
    };
    std::int32_t x0 = 0, x1 = 0;  // written pixels of this row: [x0, x1)
    auto mark = [&](std::int32_t from, std::int32_t to) {
        if (x1 <= x0) {
            x0 = from;
            x1 = to;
        } else {
            x0 = std::min(x0, from);
            x1 = std::max(x1, to);
        }
    };
    for (std::int32_t k = 0; k < count; ++k) {
        const coverage_run& run = runs[k];
        if (run.bytes == nullptr) {
            const std::uint32_t a = paint(run.constant);
            if (a == 0) continue;
            blend::blend_constant(target_, row, run.x, run.n, a, set_);
            mark(run.x, run.x + run.n);
            continue;
        }
        std::int32_t first = run.n, last = -1;
        for (std::int32_t i = 0; i < run.n; ++i) {
            const auto a = static_cast<std::uint8_t>(paint(run.bytes[i]));
            alphas_[static_cast<std::size_t>(i)] = a;
            if (a != 0) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (last < 0) continue;
        blend::blend_varying(target_, row, run.x + first, last + 1 - first, alphas_.data() + first, set_);
        mark(run.x + first, run.x + last + 1);
    }
    if (x1 <= x0) return;
    if (changed_.x1 <= changed_.x0) {
        changed_ = {x0, y, x1, y + 1};
        return;
    }
    changed_.x0 = std::min(changed_.x0, x0);
    changed_.x1 = std::max(changed_.x1, x1);
    changed_.y1 = y + 1;
}

}  // namespace vestra::kernels::draw
