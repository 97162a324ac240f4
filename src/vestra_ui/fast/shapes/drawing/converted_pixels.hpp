// Surfaces whose pixels are not whole bytes per channel: 8-bit palette indices, and packed
// formats of 8 to 32 bits (RGB565, XRGB1555, ARGB4444, RGB332, ...). The draw kernels write only
// 24- and 32-bit pixels, so the pixels a shape can touch are unpacked into a 32-bit copy, painted
// there exactly as on a 32-bit surface, and the pixels whose colour changed are packed back.
//
// Unpacking and packing read pixels as pygame reads and maps colours (SDL's rules):
//  * a channel of n bits holding v reads as v * 255 / (2^n - 1), rounded down, as Surface.get_at
//    reads it; without an alpha mask, alpha reads 255;
//  * a channel is stored as its top n bits (the rest truncated), as Surface.map_rgb stores it;
//    bits outside the masks are stored 0;
//  * a palette index reads as its palette entry (an index past the palette as opaque black), and
//    a colour is stored as the index of the nearest entry: the least sum of the squared
//    differences of the four channels, the first such entry on a tie.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernels/draw/pixel_target.hpp"
#include "kernels/draw/shape_geometry.hpp"
#include "values/color_value.hpp"

namespace vestra::shapes::drawing {

struct pixel_format;

// How a surface's own pixels hold a colour.
// Default-initialised, every member but the palette starts at zero: a call that never reads
// the palette leaves its kilobyte unwritten (read_packed_format clears it all).
struct packed_format {
    int bytes_per_pixel = 0;  // 1 to 4
    bool paletted = false;    // the pixel is an index into `palette`
    std::uint32_t mask[4] = {};  // red, green, blue, alpha (0: no per-pixel alpha)
    int shift[4] = {};           // of each mask's lowest bit
    int bits[4] = {};            // in each mask, 1 to 8 (0 for a missing alpha)
    int palette_size = 0;        // 0 to 256
    values::rgba8 palette[256];  // the first palette_size entries
};

// Where the 32-bit copy keeps the channels: red, green, blue at bytes 0, 1, 2, and alpha (or, for
// a format without alpha, the unused byte the kernels write 0) at byte 3.
inline constexpr int copy_alpha_byte = 3;

// Interpreter lock held. The format of a surface of `bits` per pixel with `masks` (from
// get_masks), whose pixels are not whole-byte channels of 24 or 32 bits; for an 8-bit surface
// without masks, its palette too. Fills `out`, its byte positions those of the 32-bit copy.
// False with ValueError set for a depth or a channel this cannot draw (a channel wider than 8
// bits, a mask that is not one run of bits), or with the error of a failed call.
bool read_packed_format(PyObject* surface, long bits, const unsigned long long masks[4],
                        pixel_format* out);

// A pixel value as Surface.get_at / unmap_rgb read it.
values::rgba8 unpack_color(const packed_format& format, std::uint32_t pixel) noexcept;

// A colour as Surface.map_rgb stores it (alpha ignored without an alpha mask; a palette entry
// chosen with the colour's alpha).
std::uint32_t pack_color(const packed_format& format, values::rgba8 color) noexcept;

// How the 32-bit copy's words are read from and written to a format's pixels. A pixel of 1 or 2
// bytes is read by one lookup: a table of its 256 values made per call, or of its 65,536 values
// kept per thread for the last few formats drawn on (a table takes a few hundred microseconds
// to make, longer than most calls).
// Default-initialised, the table of a 1-byte format is left unwritten until `words` points to it.
struct pixel_codec {
    bool paletted = false, alpha = false;
    std::uint32_t mask[4] = {};
    int shift[4] = {}, loss[4] = {};
    const std::uint8_t* expand[4] = {};      // a channel's stored value to its 8-bit reading
    const std::uint32_t* words = nullptr;    // a 1- or 2-byte pixel value to its copy word
    const std::uint32_t* stores = nullptr;   // a 2-byte format's stored bits of each channel's values
    std::uint32_t small_words[256];          // the table of a 1-byte format
};

// The 32-bit copy of the pixels a shape can touch, owned for its scope. Empty (every call a
// no-op) until `allocate` succeeds.
class converted_pixels {
public:
    converted_pixels() = default;
    converted_pixels(const converted_pixels&) = delete;
    converted_pixels& operator=(const converted_pixels&) = delete;

    // Interpreter lock held. Makes the copy for the pixels `s` can touch within the clip
    // rectangle of `surface` (the surface's own memory, as acquired), the target that paints it
    // at the same pixel coordinates, and takes the paint bytes of `surface`. False with
    // MemoryError set when the copy cannot be allocated. `holes_painted`: the painting writes
    // inside the pieces' holes too (a border's fill), so they are copied as well.
    bool allocate(const kernels::draw::shape& s, const kernels::draw::pixel_target& surface,
                  const packed_format& format, bool holes_painted = false);

    // The copy as the kernels paint it: valid after `allocate`.
    const kernels::draw::pixel_target& target() const noexcept { return copy_target_; }

    // Without the interpreter lock. Unpacks the surface's pixels into the copy.
    void read() noexcept;

    // Without the interpreter lock. Packs back the pixels of `changed` whose colour the painting
    // changed; every other pixel of the surface keeps its bits.
    void write(const kernels::draw::changed_box& changed) noexcept;

private:
    std::unique_ptr<std::uint32_t[]> copy_;
    const packed_format* format_ = nullptr;
    pixel_codec codec_;  // default-initialised: see pixel_codec
    std::uint32_t* table_to_fill_ = nullptr;  // a 2-byte format's table, made but not yet filled
    bool* table_filled_ = nullptr;
    kernels::draw::pixel_target surface_{};
    kernels::draw::pixel_target copy_target_{};
    kernels::draw::changed_box window_{0, 0, 0, 0};
    // Pixels wholly inside the shape's hole, which the kernels leave alone: neither read nor
    // written back (an outline's inside).
    kernels::draw::changed_box hole_{0, 0, 0, 0};
};

}  // namespace vestra::shapes::drawing
