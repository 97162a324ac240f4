// Placeholder until the kernels land: limits the radius, draws nothing.
#include "shape_kernels.hpp"

namespace vestra::kernels {

std::int32_t effective_radius(std::int32_t w, std::int32_t h, std::int32_t radius) noexcept {
    const std::int64_t doubled = 2 * static_cast<std::int64_t>(radius);
    if (doubled > w) radius = w / 2;
    return 2 * static_cast<std::int64_t>(radius) > h ? h / 2 : radius;
}

void draw_filled_rounded_rect(const rgb_plane&, const alpha_plane&, std::int32_t, std::int32_t,
                              std::int32_t, const paint&) noexcept {}

void draw_outlined_rounded_rect(const rgb_plane&, const alpha_plane&, std::int32_t, std::int32_t,
                                std::int32_t, float, const paint&) noexcept {}

}  // namespace vestra::kernels
