// Blending the paint into runs of pixels of one row, exactly as documented on `blend_pixel`.
// The vector forms compute the same integers lane by lane, the per-pixel division of source-over
// onto translucent pixels included.
#pragma once

#include <cstdint>

#include "base/blend_div255.hpp"
#include "base/kernel_paths.hpp"
#include "pixel_target.hpp"

namespace vestra::kernels::blend {

// One pixel at p, painted at blended alpha a (1..255):
//  * without per-pixel alpha, each channel becomes (s*a + d*(255 - a) + 127) div 255 and an
//    unused byte becomes 0;
//  * with per-pixel alpha (straight, not premultiplied), source-over: k = dA*(255 - a),
//    T = a*255 + k, alpha (T + 127) div 255 and each channel (s*a*255 + d*k + T div 2) div T.
// Where dA is 255 (or a is 255) source-over gives exactly the first form with s = 255 at the
// alpha byte: T = 65025, and (255y + 32512) div 65025 == (y + 127) div 255 for every y. So a
// pixel is "uniform" when its channels all follow the first form.
inline void blend_pixel(const draw::pixel_target& t, std::uint8_t* p, std::uint32_t a) noexcept {
    const int n = t.bytes_per_pixel;
    const std::uint32_t dA = t.alpha_byte >= 0 ? p[t.alpha_byte] : 255u;
    if (dA == 255 || a == 255) {
        for (int b = 0; b < n; ++b) {
            p[b] = static_cast<std::uint8_t>(div255_round(t.colour[b] * a + p[b] * (255 - a)));
        }
        if (t.unused_byte >= 0) p[t.unused_byte] = 0;
        return;
    }
    const std::uint32_t k = dA * (255 - a);
    const std::uint32_t total = a * 255 + k;  // > 0: a >= 1
    for (int b = 0; b < n; ++b) {
        if (b == t.alpha_byte) continue;
        p[b] = static_cast<std::uint8_t>((t.colour[b] * a * 255 + p[b] * k + total / 2) / total);
    }
    p[t.alpha_byte] = static_cast<std::uint8_t>(div255_round(total));
}

// Premultiplied source-over of the pixel at p at coverage c (1..255) for a colour of alpha A
// whose channels are premultiplied: each byte (S c + d (255 - k) + 127) div 255 with
// k = (A c + 127) div 255 and S the colour's byte (A at the alpha byte), at most 255; an unused
// byte 0. Onto a surface without per-pixel alpha the pixels count as opaque.
inline void blend_premultiplied_pixel(const draw::pixel_target& t, std::uint8_t* p, std::uint32_t c,
                                      std::uint32_t alpha) noexcept {
    const std::uint32_t k = div255_round(alpha * c);
    for (int b = 0; b < t.bytes_per_pixel; ++b) {
        const std::uint32_t s = b == t.alpha_byte ? alpha : t.colour[b];
        const std::uint32_t v = div255_round_plain(s * c + p[b] * (255 - k));
        p[b] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
    if (t.unused_byte >= 0) p[t.unused_byte] = 0;
}

// Pixels x0 .. x0 + n - 1 of the row starting at `row`, all at blended alpha a (1..255).
void blend_constant(const draw::pixel_target& t, std::uint8_t* row, std::int32_t x0,
                    std::int32_t n, std::uint32_t a, paths::vector_set set) noexcept;

// Pixels x0 .. x0 + n - 1 of a 32-bit row set to the paint word (full alpha) with stores that
// bypass the cache, for shapes larger than the last-level cache; `streamed_stores_done` must
// follow the last of them. Other sets and short runs store as blend_constant does.
void stream_paint_words(const draw::pixel_target& t, std::uint8_t* row, std::int32_t x0,
                        std::int32_t n, paths::vector_set set) noexcept;
void streamed_stores_done() noexcept;

// The same pixels, pixel x0 + i at alpha[i]; a pixel whose alpha is 0 is not written.
void blend_varying(const draw::pixel_target& t, std::uint8_t* row, std::int32_t x0,
                   std::int32_t n, const std::uint8_t* alpha, paths::vector_set set) noexcept;

}  // namespace vestra::kernels::blend
