// Pixel memory of an existing surface, as the draw compositors write it. Plain numbers and
// pointers: no Python here, because drawing runs with the interpreter lock released.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vestra::kernels::draw {

// Pixel (i, j) starts at origin + i * bytes_per_pixel + j * pitch; only pixels inside the clip
// rectangle [clip_x0, clip_x1) x [clip_y0, clip_y1) are touched.
struct pixel_target {
    std::uint8_t* origin;
    std::ptrdiff_t pitch;
    int bytes_per_pixel;  // 3 or 4
    int clip_x0, clip_y0, clip_x1, clip_y1;
    // The paint's byte at each byte position of a pixel: red, green and blue where the channel
    // masks put them, 255 at the alpha byte, 0 at an unused byte.
    std::uint8_t colour[4];
    int alpha_byte;   // byte position of per-pixel alpha, or -1 without
    int unused_byte;  // byte position of a 32-bit pixel's unused byte, or -1: written 0, as
                      // pygame.draw.rect writes it
};

// Pixels written: [x0, x1) x [y0, y1), empty when x1 <= x0.
struct changed_box {
    int x0, y0, x1, y1;
};

}  // namespace vestra::kernels::draw
