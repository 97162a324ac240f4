#include "converted_pixels.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "shell/owned_ref.hpp"
#include "surface_pixels.hpp"
#include "values/pygame_types.hpp"

namespace vestra::shapes::drawing {

namespace {

using kernels::draw::pixel_target;

// The error of a format that cannot be drawn, named by its masks.
bool refuse_masks(const unsigned long long masks[4]) {
    // Formatted here: Python's own formatting takes %llx only from 3.12 on.
    char message[160];
    std::snprintf(message, sizeof message,
                  "surface pixel format is not supported: channel masks (0x%llx, 0x%llx, 0x%llx, "
                  "0x%llx) must each be one run of 1 to 8 bits",
                  masks[0], masks[1], masks[2], masks[3]);
    PyErr_SetString(PyExc_ValueError, message);
    return false;
}

// A channel mask as one run of 1 to 8 bits within the pixel: its shift and width, or false.
bool read_run(unsigned long long mask, int bytes_per_pixel, int* shift, int* bits) {
    if (mask == 0 || mask >> (8 * bytes_per_pixel) != 0) return false;
    *shift = std::countr_zero(mask);
    const unsigned long long run = mask >> *shift;
    if ((run & (run + 1)) != 0) return false;  // not one run of ones
    *bits = std::popcount(run);
    return *bits <= 8;
}

bool read_channel(PyObject* entry, Py_ssize_t i, std::uint8_t* out) {
    owned_ref item = owned_ref::steal(PySequence_GetItem(entry, i));
    if (!item) return false;
    const long v = PyLong_AsLong(item.get());
    if (v == -1 && PyErr_Occurred()) return false;
    if (v < 0 || v > 255) {
        PyErr_SetString(PyExc_ValueError, "surface.get_palette() gave a channel out of 0 to 255");
        return false;
    }
    *out = static_cast<std::uint8_t>(v);
    return true;
}

// The palette as pygame reports it: red, green and blue of each entry (pygame reports no alpha;
// its palettes are opaque).
bool read_palette(PyObject* surface, packed_format* f) {
    owned_ref palette = owned_ref::steal(PyObject_CallMethod(surface, "get_palette", nullptr));
    if (!palette) return false;
    owned_ref entries = owned_ref::steal(PySequence_Fast(palette.get(), "surface.get_palette() must give a sequence"));
    if (!entries) return false;
    const Py_ssize_t n = std::min<Py_ssize_t>(PySequence_Fast_GET_SIZE(entries.get()), 256);
    const values::pygame_types* types = values::pygame_value_types();
    if (types == nullptr) return false;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* entry = PySequence_Fast_GET_ITEM(entries.get(), i);
        values::rgba8& c = f->palette[i];
        c.a = 255;
        if (Py_IS_TYPE(entry, reinterpret_cast<PyTypeObject*>(types->color))) {
            // int(Color) is 0xRRGGBBAA: one call for the entry, not one per channel.
            owned_ref packed = owned_ref::steal(PyNumber_Long(entry));
            if (!packed) return false;
            const unsigned long v = PyLong_AsUnsignedLongMask(packed.get());
            if (v == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
            c.r = static_cast<std::uint8_t>(v >> 24);
            c.g = static_cast<std::uint8_t>(v >> 16);
            c.b = static_cast<std::uint8_t>(v >> 8);
        } else if (!read_channel(entry, 0, &c.r) || !read_channel(entry, 1, &c.g) ||
                   !read_channel(entry, 2, &c.b)) {
            return false;
        }
    }
    f->palette_size = static_cast<int>(n);
    return true;
}

// The shift that puts a byte at `position` of a word's memory.
constexpr int byte_shift(int position) {
    return std::endian::native == std::endian::little ? 8 * position : 24 - 8 * position;
}

// A channel of n bits holding v reads as v * 255 / (2^n - 1), rounded down: expansions[n][v].
constexpr auto expansions = [] {
    std::array<std::array<std::uint8_t, 256>, 9> table{};
    for (int bits = 1; bits <= 8; ++bits) {
        const int top = (1 << bits) - 1;
        for (int v = 0; v <= top; ++v) table[bits][v] = static_cast<std::uint8_t>(v * 255 / top);
    }
    return table;
}();

template <int Bytes>
std::uint32_t load_pixel(const std::uint8_t* p) noexcept {
    if constexpr (Bytes == 1) {
        return p[0];
    } else if constexpr (Bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bytes == 3) {
        // SDL keeps a 3-byte pixel's value in the machine's byte order.
        if constexpr (std::endian::native == std::endian::little) {
            return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        } else {
            return p[2] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[0]} << 16);
        }
    } else {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int Bytes>
void store_pixel(std::uint8_t* p, std::uint32_t v) noexcept {
    if constexpr (Bytes == 1) {
        p[0] = static_cast<std::uint8_t>(v);
    } else if constexpr (Bytes == 2) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        const int low = std::endian::native == std::endian::little ? 0 : 2;
        p[low] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2 - low] = static_cast<std::uint8_t>(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// What the row loops read of a codec, held in locals: the stores into pixels and the copy cannot
// alias them, so they stay in registers.
struct channel_codec {
    const std::uint32_t* words;
    const std::uint32_t* stores;  // 2-byte formats: the stored bits of each channel's 256 values
    const std::uint8_t* expand[4];
    std::uint32_t mask[4];
    int shift[4], loss[4];
    bool alpha;

    explicit channel_codec(const pixel_codec& c) noexcept
        : words(c.words), stores(c.stores), alpha(c.alpha) {
        for (int k = 0; k < 4; ++k) {
            expand[k] = c.expand[k];
            mask[k] = c.mask[k];
            shift[k] = c.shift[k];
            loss[k] = c.loss[k];
        }
    }

    // A pixel value as the copy holds it: red, green, blue at bytes 0 to 2, then alpha, or 0 in
    // the unused byte; a 1- or 2-byte value by its table, a wider one channel by channel.
    template <int Bytes>
    std::uint32_t unpack(std::uint32_t pixel) const noexcept {
        if constexpr (Bytes <= 2) {
            return words[pixel];
        } else {
            std::uint32_t w = 0;
            for (int k = 0; k < 4; ++k) {
                if (k == 3 && !alpha) break;
                w |= std::uint32_t{expand[k][(pixel & mask[k]) >> shift[k]]} << byte_shift(k);
            }
            return w;
        }
    }

    // A copy word as map_rgb stores its colour: each channel's top bits.
    template <int Bytes>
    std::uint32_t pack(std::uint32_t w) const noexcept {
        if constexpr (Bytes == 2) {
            std::uint32_t pixel = stores[(w >> byte_shift(0)) & 0xFFu] |
                                  stores[256 + ((w >> byte_shift(1)) & 0xFFu)] |
                                  stores[512 + ((w >> byte_shift(2)) & 0xFFu)];
            if (alpha) pixel |= stores[768 + ((w >> byte_shift(3)) & 0xFFu)];
            return pixel;
        }
        std::uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) {
            if (k == 3 && !alpha) break;
            pixel |= (((w >> byte_shift(k)) & 0xFFu) >> loss[k]) << shift[k];
        }
        return pixel;
    }
};

// The nearest palette entries of the colours met so far in one write-back: a painted shape has
// few distinct colours (one inside, a few hundred along its edges).
class nearest_entries {
public:
    explicit nearest_entries(const packed_format& f) noexcept : format_(f) {}
    std::uint32_t index_of(std::uint32_t word) noexcept {
        const std::uint32_t key = word & ~(0xFFu << byte_shift(copy_alpha_byte));
        if (last_ != nullptr && last_->key == key) return last_->index;  // a run of one colour
        slot& s = slots_[(key * 2654435761u) >> 22];
        last_ = &s;
        if (!s.filled || s.key != key) {
            const auto byte = [&](int k) { return static_cast<std::uint8_t>(word >> byte_shift(k)); };
            s = {key, pack_color(format_, {byte(0), byte(1), byte(2), 255}), true};
        }
        return s.index;
    }

private:
    struct slot {
        std::uint32_t key, index;
        bool filled;
    };
    const packed_format& format_;
    slot slots_[1024]{};
    const slot* last_ = nullptr;
};

// The spans of row j to visit: the window's columns less those of the hole on the hole's rows.
struct row_spans {
    int count;
    int x0[2], x1[2];
};

row_spans spans_of(int j, int x0, int x1, const kernels::draw::changed_box& hole) noexcept {
    if (j < hole.y0 || j >= hole.y1 || hole.x1 <= hole.x0) return {1, {x0, 0}, {x1, 0}};
    return {2, {x0, std::max(hole.x1, x0)}, {std::min(hole.x0, x1), x1}};
}

template <int Bytes>
void read_rows(const pixel_codec& c, const pixel_target& surface, std::uint32_t* copy,
               const kernels::draw::changed_box& window, const kernels::draw::changed_box& hole) noexcept {
    const channel_codec codec(c);
    const std::size_t w = static_cast<std::size_t>(window.x1 - window.x0);
    for (int j = window.y0; j < window.y1; ++j) {
        const row_spans spans = spans_of(j, window.x0, window.x1, hole);
        const std::uint8_t* row = surface.origin + j * surface.pitch;
        std::uint32_t* to_row = copy + static_cast<std::size_t>(j - window.y0) * w;
        for (int k = 0; k < spans.count; ++k) {
            for (int i = spans.x0[k]; i < spans.x1[k]; ++i) {
                to_row[i - window.x0] = codec.template unpack<Bytes>(load_pixel<Bytes>(row + std::ptrdiff_t{i} * Bytes));
            }
        }
    }
}

template <int Bytes, bool Paletted>
void write_rows(const pixel_codec& c, const packed_format& f, const pixel_target& surface,
                const std::uint32_t* copy, const kernels::draw::changed_box& window,
                const kernels::draw::changed_box& box, const kernels::draw::changed_box& hole) noexcept {
    const channel_codec codec(c);
    const std::size_t w = static_cast<std::size_t>(window.x1 - window.x0);
    std::unique_ptr<nearest_entries> nearest;
    if constexpr (Paletted) {
        nearest.reset(new (std::nothrow) nearest_entries(f));
    }
    for (int j = box.y0; j < box.y1; ++j) {
        const row_spans spans = spans_of(j, box.x0, box.x1, hole);
        std::uint8_t* row = surface.origin + j * surface.pitch;
        const std::uint32_t* from_row = copy + static_cast<std::size_t>(j - window.y0) * w;
        for (int k = 0; k < spans.count; ++k) {
            for (int i = spans.x0[k]; i < spans.x1[k]; ++i) {
                std::uint8_t* to = row + std::ptrdiff_t{i} * Bytes;
                const std::uint32_t painted = from_row[i - window.x0];
                if (codec.template unpack<Bytes>(load_pixel<Bytes>(to)) == painted) continue;
                std::uint32_t pixel;
                if constexpr (Paletted) {
                    pixel = nearest ? nearest->index_of(painted)
                                    : pack_color(f, {static_cast<std::uint8_t>(painted >> byte_shift(0)),
                                                     static_cast<std::uint8_t>(painted >> byte_shift(1)),
                                                     static_cast<std::uint8_t>(painted >> byte_shift(2)), 255});
                } else {
                    pixel = codec.template pack<Bytes>(painted);
                }
                store_pixel<Bytes>(to, pixel);
            }
        }
    }
}

template <typename Visit>
void by_format(const packed_format& f, Visit&& visit) noexcept {
    switch (f.paletted ? 0 : f.bytes_per_pixel) {
        case 0: visit(std::integral_constant<int, 1>{}, std::true_type{}); break;
        case 1: visit(std::integral_constant<int, 1>{}, std::false_type{}); break;
        case 2: visit(std::integral_constant<int, 2>{}, std::false_type{}); break;
        case 3: visit(std::integral_constant<int, 3>{}, std::false_type{}); break;
        default: visit(std::integral_constant<int, 4>{}, std::false_type{}); break;
    }
}

// The 65,536-value tables of the last formats drawn on by this thread.
struct word_table {
    std::uint32_t masks[4];
    std::unique_ptr<std::uint32_t[]> words;  // 65,536 copy words, then 4 x 256 stored channels
    bool filled;
};
constexpr std::size_t table_words = 65536 + 4 * 256;
constexpr int kept_tables = 4;
thread_local word_table tables[kept_tables];
thread_local int next_table = 0;

// Pixels [x0, x1) x [y0, y1) wholly inside a rounded box: the largest of its band between the left
// and right corners, its band between the top and bottom ones, and the rect through its corners'
// arcs at 45 degrees (inset by (1 - 1/sqrt 2) of the largest radii, taken a little larger).
kernels::draw::changed_box inside_of(const kernels::draw::rounded_box& b) noexcept {
    using kernels::draw::top_left, kernels::draw::top_right, kernels::draw::bottom_left,
        kernels::draw::bottom_right;
    const double left_rx = std::max(b.rx[top_left], b.rx[bottom_left]);
    const double right_rx = std::max(b.rx[top_right], b.rx[bottom_right]);
    const double top_ry = std::max(b.ry[top_left], b.ry[top_right]);
    const double bottom_ry = std::max(b.ry[bottom_left], b.ry[bottom_right]);
    constexpr double arc = 0.3;  // 1 - 1/sqrt 2 = 0.2929
    const double rects[3][4] = {
        {b.left, b.top + top_ry, b.right, b.bottom - bottom_ry},
        {b.left + left_rx, b.top, b.right - right_rx, b.bottom},
        {b.left + arc * left_rx, b.top + arc * top_ry, b.right - arc * right_rx, b.bottom - arc * bottom_ry},
    };
    kernels::draw::changed_box best{0, 0, 0, 0};
    double best_area = 0.0;
    for (const auto& r : rects) {
        const double x0 = std::ceil(r[0]), y0 = std::ceil(r[1]), x1 = std::floor(r[2]), y1 = std::floor(r[3]);
        if (!(x1 > x0 && y1 > y0)) continue;
        const double area = (x1 - x0) * (y1 - y0);
        if (area <= best_area) continue;
        best_area = area;
        auto pixel = [](double v) {  // a pixel coordinate, within what the window can hold
            return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
        };
        best = {pixel(x0), pixel(y0), pixel(x1), pixel(y1)};
    }
    return best;
}

}  // namespace

bool read_packed_format(PyObject* surface, long bits, const unsigned long long masks[4],
                        pixel_format* out) {
    if (bits < 8 || bits > 32) {
        PyErr_Format(PyExc_ValueError,
                     "surface must have 8 to 32 bits per pixel, got a %ld-bit surface", bits);
        return false;
    }
    packed_format& f = out->packed;
    f = packed_format{};
    f.bytes_per_pixel = static_cast<int>((bits + 7) / 8);
    f.paletted = f.bytes_per_pixel == 1 && masks[0] == 0 && masks[1] == 0 && masks[2] == 0 && masks[3] == 0;
    if (f.paletted) {
        if (!read_palette(surface, &f)) return false;
    } else {
        for (int k = 0; k < 4; ++k) {
            if (k == 3 && masks[3] == 0) break;
            if (!read_run(masks[k], f.bytes_per_pixel, &f.shift[k], &f.bits[k])) return refuse_masks(masks);
            f.mask[k] = static_cast<std::uint32_t>(masks[k]);
        }
        if ((masks[0] & masks[1]) != 0 || ((masks[0] | masks[1]) & masks[2]) != 0 ||
            ((masks[0] | masks[1] | masks[2]) & masks[3]) != 0) {
            return refuse_masks(masks);
        }
    }
    out->bytes_per_pixel = f.bytes_per_pixel;
    out->red = 0;
    out->green = 1;
    out->blue = 2;
    out->alpha = f.mask[3] != 0 ? copy_alpha_byte : -1;
    out->unused = f.mask[3] != 0 ? -1 : copy_alpha_byte;
    out->converted = true;
    return true;
}

values::rgba8 unpack_color(const packed_format& f, std::uint32_t pixel) noexcept {
    if (f.paletted) {
        if (pixel < static_cast<std::uint32_t>(f.palette_size)) return f.palette[pixel];
        return {0, 0, 0, 255};
    }
    std::uint8_t c[4];
    for (int k = 0; k < 4; ++k) {
        if (f.bits[k] == 0) {
            c[k] = 255;  // no alpha mask: opaque
            continue;
        }
        const std::uint32_t top = (1u << f.bits[k]) - 1;
        const std::uint32_t v = (pixel & f.mask[k]) >> f.shift[k];
        c[k] = static_cast<std::uint8_t>(v * 255 / top);
    }
    return {c[0], c[1], c[2], c[3]};
}

std::uint32_t pack_color(const packed_format& f, values::rgba8 color) noexcept {
    if (f.paletted) {
        std::uint32_t best = 0;
        std::uint32_t smallest = ~0u;
        for (int i = 0; i < f.palette_size; ++i) {
            const values::rgba8& e = f.palette[i];
            const int dr = e.r - color.r, dg = e.g - color.g, db = e.b - color.b, da = e.a - color.a;
            const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db + da * da);
            if (distance < smallest) {
                best = static_cast<std::uint32_t>(i);
                if (distance == 0) break;
                smallest = distance;
            }
        }
        return best;
    }
    const std::uint8_t c[4] = {color.r, color.g, color.b, color.a};
    std::uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        if (f.bits[k] == 0) continue;
        pixel |= (std::uint32_t{c[k]} >> (8 - f.bits[k])) << f.shift[k];
    }
    return pixel;
}

bool converted_pixels::allocate(const kernels::draw::shape& s, const pixel_target& surface,
                                const packed_format& format, bool holes_painted) {
    format_ = &format;
    surface_ = surface;
    // The window the kernels paint: the pieces' bounds rounded out to pixel edges, within the
    // clip rectangle. The copy covers that much and its target clips to it, which leaves the
    // kernels' own window, and so their coverage, as it is on the surface.
    bool finite = s.count > 0;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    for (int p = 0; p < s.count; ++p) {
        const kernels::draw::rounded_box& b = s.pieces[p].outer;
        finite = finite && std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
                 std::isfinite(b.bottom);
        left = p == 0 ? b.left : std::min(left, b.left);
        top = p == 0 ? b.top : std::min(top, b.top);
        right = p == 0 ? b.right : std::max(right, b.right);
        bottom = p == 0 ? b.bottom : std::max(bottom, b.bottom);
    }
    // Clamped before the conversion, so that it cannot overflow.
    auto edge = [](double v, bool up, int lo, int hi) {
        const double e = up ? std::ceil(v) : std::floor(v);
        return static_cast<int>(std::clamp(e, static_cast<double>(lo), static_cast<double>(hi)));
    };
    kernels::draw::changed_box& w = window_;
    w = {surface.clip_x0, surface.clip_y0, surface.clip_x0, surface.clip_y0};
    if (finite) {
        w = {edge(left, false, surface.clip_x0, surface.clip_x1), edge(top, false, surface.clip_y0, surface.clip_y1),
             edge(right, true, surface.clip_x0, surface.clip_x1), edge(bottom, true, surface.clip_y0, surface.clip_y1)};
    }
    if (w.x1 <= w.x0 || w.y1 <= w.y0) w.x1 = w.x0, w.y1 = w.y0;
    // A single piece's hole is left alone by the kernels (no coverage there): the pixels wholly
    // inside it need no copy.
    hole_ = {0, 0, 0, 0};
    if (finite && !holes_painted && s.count == 1 && s.pieces[0].has_hole) {
        const kernels::draw::changed_box h = inside_of(s.pieces[0].hole);
        hole_ = {std::max(h.x0, w.x0), std::max(h.y0, w.y0), std::min(h.x1, w.x1), std::min(h.y1, w.y1)};
        if (hole_.x1 <= hole_.x0 || hole_.y1 <= hole_.y0) hole_ = {0, 0, 0, 0};
    }
    const std::size_t width = static_cast<std::size_t>(w.x1 - w.x0), height = static_cast<std::size_t>(w.y1 - w.y0);
    if (width * height != 0) {
        copy_.reset(new (std::nothrow) std::uint32_t[width * height]);
        if (!copy_) {
            PyErr_NoMemory();
            return false;
        }
    }
    pixel_codec& c = codec_;
    c.paletted = format.paletted;
    c.alpha = format.mask[3] != 0;
    for (int k = 0; k < 4; ++k) {
        c.mask[k] = format.mask[k];
        c.shift[k] = format.shift[k];
        c.loss[k] = 8 - format.bits[k];
        c.expand[k] = expansions[format.bits[k]].data();
    }
    if (c.paletted) {
        for (int i = 0; i < 256; ++i) {
            const values::rgba8 e = i < format.palette_size ? format.palette[i] : values::rgba8{0, 0, 0, 255};
            c.small_words[i] = std::uint32_t{e.r} << byte_shift(0) | std::uint32_t{e.g} << byte_shift(1) |
                               std::uint32_t{e.b} << byte_shift(2);
        }
        c.words = c.small_words;
    } else if (format.bytes_per_pixel == 1) {
        const channel_codec channels(c);
        for (std::uint32_t v = 0; v < 256; ++v) c.small_words[v] = channels.unpack<4>(v);
        c.words = c.small_words;
    } else if (format.bytes_per_pixel == 2 && copy_) {
        word_table* kept = nullptr;
        for (word_table& t : tables) {
            if (t.words && std::equal(t.masks, t.masks + 4, format.mask)) kept = &t;
        }
        if (kept == nullptr) {
            kept = &tables[next_table];
            next_table = (next_table + 1) % kept_tables;
            if (!kept->words) kept->words.reset(new (std::nothrow) std::uint32_t[table_words]);
            if (!kept->words) {
                copy_.reset();
                PyErr_NoMemory();
                return false;
            }
            std::copy(format.mask, format.mask + 4, kept->masks);
            kept->filled = false;
        }
        // Filled by `read`, without the interpreter lock.
        if (!kept->filled) {
            table_to_fill_ = kept->words.get();
            table_filled_ = &kept->filled;
        }
        c.words = kept->words.get();
        c.stores = c.words + 65536;
    }
    copy_target_ = surface;
    const auto pitch = static_cast<std::ptrdiff_t>(width * 4);
    // The copy's pixel (i, j) is the surface's pixel (i, j): its origin lies before its memory,
    // where only pixels of the window, inside it, are reached from it.
    const auto base = reinterpret_cast<std::uintptr_t>(copy_.get());
    copy_target_.origin = reinterpret_cast<std::uint8_t*>(
        base - static_cast<std::uintptr_t>(w.x0) * 4 - static_cast<std::uintptr_t>(w.y0) * static_cast<std::uintptr_t>(pitch));
    copy_target_.pitch = pitch;
    copy_target_.bytes_per_pixel = 4;
    copy_target_.clip_x0 = w.x0;
    copy_target_.clip_y0 = w.y0;
    copy_target_.clip_x1 = w.x1;
    copy_target_.clip_y1 = w.y1;
    return true;
}

void converted_pixels::read() noexcept {
    if (!copy_) return;
    if (table_to_fill_ != nullptr) {
        const channel_codec channels(codec_);
        for (std::uint32_t v = 0; v < 65536; ++v) table_to_fill_[v] = channels.unpack<4>(v);
        for (int k = 0; k < 4; ++k) {
            for (std::uint32_t v = 0; v < 256; ++v) {
                table_to_fill_[65536 + 256 * k + v] =
                    channels.pack<4>(v << byte_shift(k)) & codec_.mask[k];
            }
        }
        *table_filled_ = true;
    }
    by_format(*format_, [&](auto bytes, auto) {
        read_rows<bytes()>(codec_, surface_, copy_.get(), window_, hole_);
    });
}

void converted_pixels::write(const kernels::draw::changed_box& changed) noexcept {
    if (!copy_) return;
    // Within the copy, whatever the kernels report.
    const kernels::draw::changed_box box{std::max(changed.x0, window_.x0), std::max(changed.y0, window_.y0),
                                         std::min(changed.x1, window_.x1), std::min(changed.y1, window_.y1)};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    by_format(*format_, [&](auto bytes, auto paletted) {
        write_rows<bytes(), paletted()>(codec_, *format_, surface_, copy_.get(), window_, box, hole_);
    });
}

}  // namespace vestra::shapes::drawing
