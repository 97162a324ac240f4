// Scalar pixel kernels of the filled and the outlined rounded rectangle, one pixel at a time
// in the exact order of operations (the arithmetic itself is in shape_pixel.hpp), and the public
// entry points, which run the row kernels of shape_rows.cpp.
#include "shape_kernels.hpp"

#include "shape_pixel.hpp"
#include "shape_rows.hpp"

namespace vestra::kernels {

namespace {

using pixel::alpha_byte;
using pixel::filled_coverage;
using pixel::filled_geometry;
using pixel::filled_offset;
using pixel::make_filled_geometry;
using pixel::make_outline_geometry;
using pixel::outline_coverage;
using pixel::outline_geometry;
using pixel::outline_offset;

inline void store_pixel(std::uint8_t* rgb_pixel, std::ptrdiff_t stride_channel,
                        std::uint8_t* alpha_pixel, const paint& colour, std::uint8_t a) noexcept {
    rgb_pixel[0] = colour.red;
    rgb_pixel[stride_channel] = colour.green;
    rgb_pixel[2 * stride_channel] = colour.blue;
    *alpha_pixel = a;
}

}  // namespace

std::int32_t effective_radius(std::int32_t w, std::int32_t h, std::int32_t radius) noexcept {
    // 2 * radius in 64 bits: in 32 bits it would wrap for |radius| >= 2^30.
    if (2 * static_cast<std::int64_t>(radius) > w) {
        radius = w / 2;
    }
    if (2 * static_cast<std::int64_t>(radius) > h) {
        return h / 2;
    }
    return radius;
}

namespace reference {

void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept {
    const filled_geometry g = make_filled_geometry(w, h, r);
    const float alpha_f = static_cast<float>(colour.alpha);
    for (std::int32_t y = 0; y < h; ++y) {
        const double dy = filled_offset(y, g.cy, g.hy);
        std::uint8_t* const rgb_row = rgb.data + y * rgb.stride_y;
        std::uint8_t* const alpha_row = alpha.data + y * alpha.stride_y;
        for (std::int32_t x = 0; x < w; ++x) {
            const double dx = filled_offset(x, g.cx, g.hx);
            const float coverage = filled_coverage(dx, dy, g);
            store_pixel(rgb_row + x * rgb.stride_x, rgb.stride_channel,
                        alpha_row + x * alpha.stride_x, colour, alpha_byte(alpha_f * coverage));
        }
    }
}

void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept {
    const outline_geometry g = make_outline_geometry(w, h, r, width);
    const float alpha_f = static_cast<float>(colour.alpha);
    for (std::int32_t y = 0; y < h; ++y) {
        const float dy = outline_offset(y, g.cy, g.hy);
        std::uint8_t* const rgb_row = rgb.data + y * rgb.stride_y;
        std::uint8_t* const alpha_row = alpha.data + y * alpha.stride_y;
        for (std::int32_t x = 0; x < w; ++x) {
            const float dx = outline_offset(x, g.cx, g.hx);
            const float cov = outline_coverage(dx, dy, g);
            store_pixel(rgb_row + x * rgb.stride_x, rgb.stride_channel,
                        alpha_row + x * alpha.stride_x, colour, alpha_byte(alpha_f * cov));
        }
    }
}

}  // namespace reference

namespace {

// Up to this many pixels a plain loop is faster than planning rows.
constexpr std::int64_t max_plain_pixels = 32;

bool plain_is_faster(std::int32_t w, std::int32_t h) noexcept {
    return std::int64_t{w} * h <= max_plain_pixels;
}

// The plain loop for those few pixels: pixel (x, y) has the bytes of (w - 1 - x, y) and of
// (x, h - 1 - y), whose axis offsets are the same bit for bit (the row kernels' fact 1), so one
// quadrant's bytes are computed, by the reference's own per-pixel functions, and every pixel is
// then stored in the reference's order (x-major within rows, red, green, blue, alpha), so that
// views whose bytes overlap end the same as well.
template <class Byte>
void draw_few(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w, std::int32_t h,
              const paint& colour, Byte byte) noexcept {
    const std::int32_t qw = (w + 1) / 2, qh = (h + 1) / 2;
    std::uint8_t quadrant[max_plain_pixels];  // at most 16: ceil(w / 2) * ceil(h / 2)
    for (std::int32_t y = 0; y < qh; ++y) {
        for (std::int32_t x = 0; x < qw; ++x) quadrant[y * qw + x] = byte(x, y);
    }
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t qy = y < qh ? y : h - 1 - y;
        std::uint8_t* const rgb_row = rgb.data + y * rgb.stride_y;
        std::uint8_t* const alpha_row = alpha.data + y * alpha.stride_y;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t qx = x < qw ? x : w - 1 - x;
            store_pixel(rgb_row + x * rgb.stride_x, rgb.stride_channel,
                        alpha_row + x * alpha.stride_x, colour, quadrant[qy * qw + qx]);
        }
    }
}

}  // namespace

void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept {
    if (w <= 0 || h <= 0) return;
    if (plain_is_faster(w, h)) {
        const filled_geometry g = make_filled_geometry(w, h, r);
        const float alpha_f = static_cast<float>(colour.alpha);
        return draw_few(rgb, alpha, w, h, colour, [&](std::int32_t x, std::int32_t y) {
            const double dx = filled_offset(x, g.cx, g.hx), dy = filled_offset(y, g.cy, g.hy);
            return alpha_byte(alpha_f * filled_coverage(dx, dy, g));
        });
    }
    if (!fast::draw_filled_rounded_rect(rgb, alpha, w, h, r, colour)) {
        reference::draw_filled_rounded_rect(rgb, alpha, w, h, r, colour);
    }
}

void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept {
    if (w <= 0 || h <= 0) return;
    if (plain_is_faster(w, h)) {
        const outline_geometry g = make_outline_geometry(w, h, r, width);
        const float alpha_f = static_cast<float>(colour.alpha);
        return draw_few(rgb, alpha, w, h, colour, [&](std::int32_t x, std::int32_t y) {
            const float dx = outline_offset(x, g.cx, g.hx), dy = outline_offset(y, g.cy, g.hy);
            return alpha_byte(alpha_f * outline_coverage(dx, dy, g));
        });
    }
    if (!fast::draw_outlined_rounded_rect(rgb, alpha, w, h, r, width, colour)) {
        reference::draw_outlined_rounded_rect(rgb, alpha, w, h, r, width, colour);
    }
}

}  // namespace vestra::kernels
