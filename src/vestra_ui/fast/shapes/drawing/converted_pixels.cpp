#include "converted_pixels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "shell/owned_ref.hpp"
#include "surface_pixels.hpp"

namespace vestra::shapes::drawing {

namespace {

using kernels::draw::pixel_target;

// The error of a format that cannot be drawn, named by its masks.
bool refuse_masks(const unsigned long long masks[4]) {
    PyErr_Format(PyExc_ValueError,
                 "surface pixel format is not supported: channel masks (0x%llx, 0x%llx, 0x%llx, "
                 "0x%llx) must each be one run of 1 to 8 bits",
                 masks[0], masks[1], masks[2], masks[3]);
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
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* entry = PySequence_Fast_GET_ITEM(entries.get(), i);
        values::rgba8& c = f->palette[i];
        if (!read_channel(entry, 0, &c.r) || !read_channel(entry, 1, &c.g) ||
            !read_channel(entry, 2, &c.b)) {
            return false;
        }
        c.a = 255;
    }
    f->palette_size = static_cast<int>(n);
    return true;
}

std::uint32_t load_pixel(const std::uint8_t* p, int bytes) noexcept {
    switch (bytes) {
        case 1: return p[0];
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3:
            // SDL keeps a 3-byte pixel's value in the machine's byte order.
            if constexpr (std::endian::native == std::endian::little) {
                return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
            } else {
                return p[2] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[0]} << 16);
            }
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void store_pixel(std::uint8_t* p, int bytes, std::uint32_t v) noexcept {
    switch (bytes) {
        case 1: p[0] = static_cast<std::uint8_t>(v); break;
        case 2: {
            const auto w = static_cast<std::uint16_t>(v);
            std::memcpy(p, &w, 2);
            break;
        }
        case 3:
            if constexpr (std::endian::native == std::endian::little) {
                p[0] = static_cast<std::uint8_t>(v);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[2] = static_cast<std::uint8_t>(v >> 16);
            } else {
                p[2] = static_cast<std::uint8_t>(v);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[0] = static_cast<std::uint8_t>(v >> 16);
            }
            break;
        default: std::memcpy(p, &v, 4); break;
    }
}

// A pixel value as the copy holds it: red, green, blue, then alpha, or 0 in the unused byte.
void unpack_to_copy(const packed_format& f, std::uint32_t pixel, std::uint8_t* out) noexcept {
    const values::rgba8 c = unpack_color(f, pixel);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[copy_alpha_byte] = f.mask[3] != 0 ? c.a : std::uint8_t{0};
}

// The nearest palette entries of the colours met so far in one write-back: a painted shape has
// few distinct colours (one inside, a few hundred along its edges).
class nearest_entries {
public:
    explicit nearest_entries(const packed_format& f) noexcept : format_(f) {}
    std::uint32_t index_of(values::rgba8 c) noexcept {
        const std::uint32_t key = c.r | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16);
        slot& s = slots_[(key * 2654435761u) >> 22];
        if (!s.filled || s.key != key) s = {key, pack_color(format_, c), true};
        return s.index;
    }

private:
    struct slot {
        std::uint32_t key, index;
        bool filled;
    };
    const packed_format& format_;
    slot slots_[1024]{};
};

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
                                const packed_format& format) {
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
    x0_ = x1_ = surface.clip_x0;
    y0_ = y1_ = surface.clip_y0;
    if (finite) {
        x0_ = edge(left, false, surface.clip_x0, surface.clip_x1);
        x1_ = edge(right, true, surface.clip_x0, surface.clip_x1);
        y0_ = edge(top, false, surface.clip_y0, surface.clip_y1);
        y1_ = edge(bottom, true, surface.clip_y0, surface.clip_y1);
    }
    if (x1_ <= x0_ || y1_ <= y0_) x1_ = x0_, y1_ = y0_;
    const std::size_t w = static_cast<std::size_t>(x1_ - x0_), h = static_cast<std::size_t>(y1_ - y0_);
    if (w * h != 0) {
        copy_.reset(new (std::nothrow) std::uint8_t[w * h * 4]);
        if (!copy_) {
            PyErr_NoMemory();
            return false;
        }
    }
    copy_target_ = surface;
    const auto pitch = static_cast<std::ptrdiff_t>(w * 4);
    // The copy's pixel (i, j) is the surface's pixel (i, j): its origin lies before its memory,
    // where only pixels of the window, inside it, are reached from it.
    const auto base = reinterpret_cast<std::uintptr_t>(copy_.get());
    copy_target_.origin = reinterpret_cast<std::uint8_t*>(
        base - static_cast<std::uintptr_t>(x0_) * 4 - static_cast<std::uintptr_t>(y0_) * static_cast<std::uintptr_t>(pitch));
    copy_target_.pitch = pitch;
    copy_target_.bytes_per_pixel = 4;
    copy_target_.clip_x0 = x0_;
    copy_target_.clip_y0 = y0_;
    copy_target_.clip_x1 = x1_;
    copy_target_.clip_y1 = y1_;
    return true;
}

void converted_pixels::read() noexcept {
    if (!copy_) return;
    const packed_format& f = *format_;
    const int bytes = f.bytes_per_pixel;
    const std::size_t w = static_cast<std::size_t>(x1_ - x0_);
    for (int j = y0_; j < y1_; ++j) {
        const std::uint8_t* from = surface_.origin + j * surface_.pitch + std::ptrdiff_t{x0_} * bytes;
        std::uint8_t* to = copy_.get() + static_cast<std::size_t>(j - y0_) * w * 4;
        for (std::size_t i = 0; i < w; ++i, from += bytes, to += 4) {
            unpack_to_copy(f, load_pixel(from, bytes), to);
        }
    }
}

void converted_pixels::write(const kernels::draw::changed_box& changed) noexcept {
    if (!copy_) return;
    const packed_format& f = *format_;
    const int bytes = f.bytes_per_pixel;
    const std::size_t w = static_cast<std::size_t>(x1_ - x0_);
    // Within the copy, whatever the kernels report.
    const int cx0 = std::max(changed.x0, x0_), cx1 = std::min(changed.x1, x1_);
    const int cy0 = std::max(changed.y0, y0_), cy1 = std::min(changed.y1, y1_);
    std::unique_ptr<nearest_entries> nearest;
    if (f.paletted) nearest.reset(new (std::nothrow) nearest_entries(f));
    for (int j = cy0; j < cy1; ++j) {
        std::uint8_t* to = surface_.origin + j * surface_.pitch + std::ptrdiff_t{cx0} * bytes;
        const std::uint8_t* from = copy_.get() + static_cast<std::size_t>(j - y0_) * w * 4 +
                                   static_cast<std::size_t>(cx0 - x0_) * 4;
        for (int i = cx0; i < cx1; ++i, to += bytes, from += 4) {
            std::uint8_t before[4];
            unpack_to_copy(f, load_pixel(to, bytes), before);
            if (std::memcmp(before, from, 4) == 0) continue;
            // An opaque colour for a format without alpha, as map_rgb takes one.
            const values::rgba8 c{from[0], from[1], from[2],
                                  f.mask[3] != 0 ? from[copy_alpha_byte] : std::uint8_t{255}};
            store_pixel(to, bytes, nearest ? nearest->index_of(c) : pack_color(f, c));
        }
    }
}

}  // namespace vestra::shapes::drawing
