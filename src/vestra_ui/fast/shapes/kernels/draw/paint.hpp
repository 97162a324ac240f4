// What a shape is painted in: one colour, or a gradient whose colour varies from pixel to pixel,
// and the one-pixel composite that blends two of them (a border over the ring, a fill over the
// shape inside it) in a single step. Plain numbers: the draw functions resolve their colours
// into these before the interpreter lock is let go.
#pragma once

#include <cstdint>

#include "pixel_target.hpp"

namespace vestra::kernels::draw {

// A colour premultiplied by its alpha, every value in [0, 1]; the channels by byte position of
// the pixel, as pixel_target.colour places them (0 at the alpha byte and at an unused one).
struct premultiplied_colour {
    double channel[4];
    double alpha;
};

struct gradient_stop {
    double offset;
    premultiplied_colour colour;
};

// How the paint meets the pixels. `over`: source-over at the colour's alpha times the coverage,
// as blend_pixels.hpp states it. `copy`: every byte, alpha included, moves from the pixel's value
// to the colour's by the coverage, so a covered pixel becomes the colour exactly (a transparent
// colour clears it). `premultiplied`: pixels and colour are premultiplied, and each byte becomes
// S c + d (1 - A c): (S c8 + d (255 - k) + 127) div 255 with k = (A c8 + 127) div 255, at most 255.
enum class blend_mode { over, copy, premultiplied };

enum class paint_kind { solid, linear, radial };

// A gradient's colour at a point is that of its position t, between the stops around t
// interpolated premultiplied (so a fade to transparent does not darken), and the first or last
// stop's beyond them: t is the point's projection onto start -> end as a fraction of its length
// (linear), or its distance from the centre as a fraction of the radius (radial). A zero length
// or radius paints the last stop's colour. Stops are in order of offset; where two share one,
// the later holds from it on.
struct paint {
    paint_kind kind;
    // Solid: the colour's bytes as pixel_target.colour holds them (255 at the alpha byte) and its
    // alpha; premultiplied, as the blend mode reads them.
    std::uint8_t bytes[4];
    std::uint8_t alpha;
    premultiplied_colour solid;
    // Linear: from (x0, y0) to (x1, y1). Radial: centre (x0, y0), radius x1.
    double x0, y0, x1, y1;
    const gradient_stop* stops;  // at least one
    int count;
};

// The paint's colour at the point (x, y) of pixel coordinates.
premultiplied_colour paint_colour_at(const paint& p, double x, double y) noexcept;

// The colours at the centres of pixels x .. x + n - 1 of row y, into out[0, n).
void paint_row(const paint& p, std::int32_t y, std::int32_t x, std::int32_t n, premultiplied_colour* out) noexcept;

// How a gradient varies across the pixels: the same colour along each row (a vertical or
// degenerate one), the same down each column (a horizontal one), or neither.
enum class paint_variation { rows_alike, columns_alike, everywhere };
paint_variation variation_of(const paint& p) noexcept;

// Whether every colour the paint takes is opaque.
bool opaque(const paint& p) noexcept;

// An opaque colour's bytes in the target's layout: its channels rounded, 255 at the alpha byte
// and 0 at an unused one.
void opaque_bytes(const premultiplied_colour& c, const pixel_target& t, std::uint8_t out[4]) noexcept;

// Pixels x .. x + n - 1 of row y, starting at `first`, set to an opaque paint's bytes there
// (what any blend mode makes of an opaque colour at full coverage). The bytes are the same on
// every vector set; `avx2` (the processor runs them) only lets the AVX2 instructions be used.
void store_opaque_row(const paint& p, const pixel_target& t, std::int32_t y, std::int32_t x, std::int32_t n,
                      premultiplied_colour* scratch, std::uint8_t* first, bool avx2) noexcept;

// Pixel p painted, in `mode`, by `ring` (0..255) of coverage in `border` and `inner` (0..255)
// in `fill`: the premultiplied source S = border x ring + fill x inner (per 255), of alpha
// A = border.alpha x ring + fill.alpha x inner, met once with the pixel:
//  * over, onto straight pixels of alpha dA (1 without): out alpha A + dA (1 - A), each channel
//    (S + d dA (1 - A)) / out alpha; without per-pixel alpha S + d (1 - A);
//  * premultiplied: each byte S + d (1 - A), the alpha byte A + dA (1 - A), at most 1;
//  * copy: each byte d (1 - c) + (border's straight value x ring + fill's x inner), with
//    c = (ring + inner) / 255 and the alpha byte moving toward the paints' alphas alike.
// Computed in doubles and rounded once to 8 bits; an unused byte is written 0. Nothing is
// written where ring + inner is 0, or where the source-over alpha is 0.
void composite_pixel(const pixel_target& t, std::uint8_t* p, std::uint32_t ring, std::uint32_t inner,
                     const premultiplied_colour& border, const premultiplied_colour& fill,
                     blend_mode mode) noexcept;

}  // namespace vestra::kernels::draw
