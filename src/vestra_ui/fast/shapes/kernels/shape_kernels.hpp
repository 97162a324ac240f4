// Pixel kernels of the two shapes. Plain numbers and pointers in, bytes out: no Python here,
// because these run with the interpreter lock released.
//
// Every pixel's bytes are fixed to the bit: each operation runs in a stated precision (single
// or double) and rounds where it rounds, so the build must not contract a*b+c into a fused
// multiply-add (-ffp-contract=off) nor reassociate (no -ffast-math).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vestra::kernels {

// Colour bytes of a surface: byte of (x, y, channel) at data + x*sx + y*sy + channel*sc.
// Strides may be zero or negative.
struct rgb_plane {
    std::uint8_t* data;
    std::ptrdiff_t stride_x, stride_y, stride_channel;
};

// Alpha bytes of a surface: byte of (x, y) at data + x*sx + y*sy.
struct alpha_plane {
    std::uint8_t* data;
    std::ptrdiff_t stride_x, stride_y;
};

struct paint {
    std::uint8_t red, green, blue;
    std::int32_t alpha;  // not range-limited: the stored byte is the low 8 bits of the product
};

// The corner radius limited to half the width and half the height (integer halves, the
// doubled radius compared without overflow).
std::int32_t effective_radius(std::int32_t w, std::int32_t h, std::int32_t radius) noexcept;

// Filled rounded rectangle over the whole w x h surface; r is the effective radius (>= 1).
// w or h <= 0 writes nothing.
void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept;

// Rounded-rectangle outline of stroke `width` over the whole w x h surface; r is the
// effective radius (any value, including 0 and below). w or h <= 0 writes nothing.
void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept;

// The plain scalar kernels, one pixel at a time in the exact order of operations. They define
// the bytes: any faster path must store exactly what these store.
namespace reference {

void draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept;

void draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept;

}  // namespace reference

}  // namespace vestra::kernels
