// The plain scalar kernel that defines the bytes: no runs, no vectors, every pixel of the clip
// rectangle computed on its own.
#include <algorithm>

#include "blend_pixels.hpp"
#include "draw_pixel.hpp"
#include "draw_rect.hpp"

namespace vestra::kernels::draw {

// Walks the clip rectangle in ascending rows, turns each pixel's coverage into a blended alpha,
// and blends the non-zero ones while growing the returned box, which stays all zero if nothing is
// written.
changed_box reference_draw_rect(const rect_shape& shape, const pixel_target& target,
                                std::uint8_t alpha) noexcept {
    changed_box changed{0, 0, 0, 0};
    bool any = false;
    for (std::int32_t j = target.clip_y0; j < target.clip_y1; ++j) {
        std::uint8_t* row = target.origin + static_cast<std::ptrdiff_t>(j) * target.pitch;
        for (std::int32_t i = target.clip_x0; i < target.clip_x1; ++i) {
            float c = pixel::box_coverage(shape.outer, i, j);
            if (shape.outline) c = pixel::outline_coverage(c, pixel::box_coverage(shape.inner, i, j));
            const std::uint32_t a = pixel::paint_alpha(alpha, c);
            // Keeps the pixel out of the changed box too: at alpha 1, coverage byte 127 gives 254
            // div 255 = 0, while 128 gives 1.
            if (a == 0) continue;
            blend::blend_pixel(target, row + static_cast<std::ptrdiff_t>(i) * target.bytes_per_pixel, a);
            // Seeded here because a minimum against the initial zeros could never rise above 0; y0
            // is final, as rows ascend.
            if (!any) changed = {i, j, i + 1, j + 1};
            any = true;
            changed.x0 = std::min(changed.x0, i);
            changed.x1 = std::max(changed.x1, i + 1);
            changed.y1 = j + 1;
        }
    }
    return changed;
}

}  // namespace vestra::kernels::draw
