// Anti-aliased, blended rounded rectangles painted into existing pixel memory. Plain numbers and
// pointers in, pixels changed in place: no Python here, because this runs with the interpreter
// lock released.
//
// Geometry. Pixel (i, j) covers [i, i+1] x [j, j+1] and is sampled at its centre; d is the signed
// Euclidean distance from the centre to the shape's boundary, negative inside, and the fill's
// coverage is clamp(0.5 - d, 0, 1). An outline is the fill less the fill of the shape inset by its
// width on every side (corner radii max(r - width, 0)), clamped at 0.
//
// Every byte is fixed to the bit: d is computed in double and rounded once to single, the rest
// runs in single, and the build must neither contract a*b+c (-ffp-contract=off) nor reassociate.
// The vector paths store exactly what the scalar one stores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vestra::kernels::draw {

enum corner : int { top_left = 0, top_right = 1, bottom_left = 2, bottom_right = 3 };

// A rounded box in pixel coordinates: its edges and corner radii (each >= 0, fitting its sides).
struct rounded_box {
    double left, top, right, bottom;
    double radius[4];  // indexed by `corner`
};

struct rect_shape {
    rounded_box outer;
    rounded_box inner;  // only for an outline: the outer box inset by the width
    bool outline;
};

// The shape of `pygame.draw.rect`'s arguments: the rect (x, y, w, h), the outline width (0 fills)
// and the four corner radii after the default has been applied (<= 0 is a square corner). Radii
// too large for their sides are all scaled by one factor; a width of half the shorter side or more
// fills. False when nothing is drawn: w or h <= 0, or a width below 0. All inputs finite.
bool make_shape(double x, double y, double w, double h, double width, const double radii[4],
                rect_shape* out) noexcept;

// Pixel memory of a surface. Pixel (i, j) starts at origin + i * bytes_per_pixel + j * pitch;
// only pixels inside the clip rectangle [clip_x0, clip_x1) x [clip_y0, clip_y1) are touched.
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

// Which code writes the pixels: all give the same bytes. `best` is the fastest the processor runs.
enum class path { scalar, sse2, avx2, best };

// Whether the processor (and this build) can run `p`.
bool path_available(path p) noexcept;

// Paints `shape` in the paint of `target` at opacity `alpha` (0..255). A pixel whose blended
// alpha a = (alpha * c8 + 127) div 255, c8 = floor(coverage * 255 + 0.5), is 0 is not written.
changed_box draw_rect(const rect_shape& shape, const pixel_target& target, std::uint8_t alpha,
                      path p = path::best) noexcept;

// The plain scalar kernel: every pixel of the clip rectangle on its own, in the stated order of
// operations. It defines the bytes; `draw_rect` on every path must store exactly what it stores.
changed_box reference_draw_rect(const rect_shape& shape, const pixel_target& target,
                                std::uint8_t alpha) noexcept;

}  // namespace vestra::kernels::draw
