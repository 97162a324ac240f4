/*
 * Finds out how a surface lays out its pixels and gives the kernels a target to paint on: origin,
 * pitch, clip box and channel bytes. read_pixel_format comes first, since acquire needs the pixel
 * size and channel positions it fills in. Both try the fields of the SDL surface first and fall
 * back to the surface's Python methods. When acquire goes through a view, the surface_pixels
 * object owns that view and its buffer until it is destroyed; the direct path holds nothing and
 * depends on the interpreter lock staying held.
 */
#include "surface_pixels.hpp"

#include <algorithm>
#include <climits>

#include "shell/owned_ref.hpp"
#include "shell/interpreter_lock.hpp"
#include "values/pygame_types.hpp"

namespace vestra::shapes::drawing {

namespace {

// Interned method names and pygame.Surface, made on first use and kept for the process (one
// interpreter per process); plain storage for the reason given in pygame_types.cpp.
struct surface_names {
    PyObject *get_bitsize, *get_masks, *get_clip, *get_view, *view_kind, *surface_type;
};

// Returns null with an exception set when a step fails; `made` then stays false, so the next call
// tries again.
const surface_names* names() {
    static surface_names n{};
    static bool made = false;
    if (made) return &n;
    owned_ref pygame = owned_ref::steal(PyImport_ImportModule("pygame"));
    if (!pygame) return nullptr;
    owned_ref surface_type = owned_ref::steal(PyObject_GetAttrString(pygame.get(), "Surface"));
    if (!surface_type) return nullptr;
    const char* texts[] = {"get_bitsize", "get_masks", "get_clip", "get_view", "2"};
    // Held as owned references until all five exist, so an early return drops those already made.
    owned_ref made_names[5];
    for (int i = 0; i < 5; ++i) {
        made_names[i] = owned_ref::steal(PyUnicode_InternFromString(texts[i]));
        if (!made_names[i]) return nullptr;
    }
    // The import and lookups above can run Python code and let another thread in, which may have
    // filled the table meanwhile. Its entries are then kept and ours dropped, instead of being
    // overwritten and leaked.
    if (made) return &n;
    n = {made_names[0].release(), made_names[1].release(), made_names[2].release(),
         made_names[3].release(), made_names[4].release(), surface_type.release()};
    made = true;
    return &n;
}

// The byte a channel mask selects, or -1 when it is not one whole byte of the pixel.
int mask_byte(unsigned long long mask, int bytes_per_pixel) {
    for (int b = 0; b < bytes_per_pixel; ++b) {
        // In a 4-byte pixel 0x0000FF00 gives 1, while a 5-bit mask such as 0xF800 matches no byte
        // and gives -1.
        if (mask == 0xFFull << (8 * b)) return b;
    }
    return -1;
}

bool read_masks(PyObject* surface, const surface_names& n, unsigned long long masks[4]) {
    owned_ref tuple = owned_ref::steal(PyObject_CallMethodNoArgs(surface, n.get_masks));
    if (!tuple) return false;
    if (!PyTuple_Check(tuple.get()) || PyTuple_GET_SIZE(tuple.get()) != 4) {
        PyErr_SetString(PyExc_TypeError, "surface.get_masks() must return 4 ints");
        return false;
    }
    for (Py_ssize_t i = 0; i < 4; ++i) {
        // This conversion keeps the low 64 bits and raises no overflow error. All ones is both a
        // possible value and the error mark, so the exception state decides.
        masks[i] = PyLong_AsUnsignedLongLongMask(PyTuple_GET_ITEM(tuple.get(), i));
        if (masks[i] == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    }
    return true;
}

// Four ints of a Rect-like sequence (the clip rectangle).
bool read_int_rect(PyObject* rect, long out[4]) {
    // Items past the fourth are ignored, and a shorter sequence fails with the exception its item
    // lookup raised. A coordinate of -1 is valid, hence the PyErr_Occurred test.
    for (Py_ssize_t i = 0; i < 4; ++i) {
        owned_ref item = owned_ref::steal(PySequence_GetItem(rect, i));
        if (!item) return false;
        out[i] = PyLong_AsLong(item.get());
        if (out[i] == -1 && PyErr_Occurred()) return false;
    }
    return true;
}

// Needs lo <= hi, as std::clamp is undefined otherwise.
int clamp_to_int(long value, long lo, long hi) {
    return static_cast<int>(std::clamp(value, lo, hi));
}

}  // namespace

bool check_surface(PyObject* surface) {
    const surface_names* n = names();
    if (n == nullptr) return false;
    // Subclasses pass here, though read_surface_fields refuses them later. A negative result means
    // the check itself raised, and that exception is kept.
    const int is_surface = PyObject_IsInstance(surface, n->surface_type);
    if (is_surface < 0) return false;
    if (is_surface == 0) {
        owned_ref holder;
        PyErr_Format(PyExc_TypeError, "surface must be a pygame.Surface, got %s",
                     values::type_name(surface, holder));
        return false;
    }
    return true;
}

bool read_pixel_format(PyObject* surface, pixel_format* out) {
    if (!check_surface(surface)) return false;
    long bits = 0;
    unsigned long long masks[4];
    surface_fields fields;
    if (read_surface_fields(surface, &fields)) {
        bits = fields.bits_per_pixel;
        for (int k = 0; k < 4; ++k) masks[k] = fields.masks[k];
    } else {
        // Not null here: check_surface has just succeeded with the same table, which is never
        // cleared.
        const surface_names* n = names();
        owned_ref bits_object = owned_ref::steal(PyObject_CallMethodNoArgs(surface, n->get_bitsize));
        if (!bits_object) return false;
        bits = PyLong_AsLong(bits_object.get());
        if (bits == -1 && PyErr_Occurred()) return false;
        if (!read_masks(surface, *n, masks)) return false;
    }
    // Any other depth or channel layout is drawn through a 32-bit copy of its pixels.
    if (bits != 24 && bits != 32) return read_packed_format(surface, bits, masks, out);
    const int bytes = static_cast<int>(bits / 8);
    pixel_format& f = *out;
    f.bytes_per_pixel = bytes;
    f.red = mask_byte(masks[0], bytes);
    f.green = mask_byte(masks[1], bytes);
    f.blue = mask_byte(masks[2], bytes);
    // -1 stands both for no alpha mask and for one that is not a whole byte; the test below tells
    // them apart by looking at the mask again.
    f.alpha = masks[3] != 0 ? mask_byte(masks[3], bytes) : -1;
    f.unused = -1;
    f.converted = false;
    const bool whole_bytes = f.red >= 0 && f.green >= 0 && f.blue >= 0 &&
                             (masks[3] == 0 || f.alpha >= 0) && f.red != f.green &&
                             f.red != f.blue && f.green != f.blue;
    if (!whole_bytes) return read_packed_format(surface, bits, masks, out);
    // The byte positions 0 to 3 add up to 6, so the one left over is found by subtraction: red 2,
    // green 1 and blue 0 leave 3. A 3-byte pixel has none to spare.
    if (bytes == 4 && f.alpha < 0) f.unused = 6 - f.red - f.green - f.blue;
    return true;
}

values::rgba8 unmap_color(const pixel_format& format, std::uint32_t mapped) {
    if (format.converted) return unpack_color(format.packed, mapped);
    // With red 2, green 1, blue 0 and alpha 3, the mapped value 0x80FF4020 gives red 0xFF, green
    // 0x40, blue 0x20 and alpha 0x80.
    auto byte = [&](int position) {
        return static_cast<std::uint8_t>((mapped >> (8 * position)) & 0xFFu);
    };
    return {byte(format.red), byte(format.green), byte(format.blue),
            format.alpha >= 0 ? byte(format.alpha) : std::uint8_t{255}};
}

surface_pixels::~surface_pixels() noexcept(false) {
    // Run by the unwind that ends this thread at exit, without the lock: the buffer and view
    // stay as they are (the process is going away). Pixels read without a view hold nothing.
    if ((!buffer_held_ && view_ == nullptr) || !guard_may_release()) return;
    // The buffer goes before the view that exported it. A view can also be held without a buffer,
    // when acquire_view failed between the two.
    if (buffer_held_) PyBuffer_Release(&buffer_);
    Py_XDECREF(view_);
}

bool surface_pixels::acquire_view(PyObject* surface, int bytes_per_pixel, long clip[4]) {
    const surface_names* n = names();
    if (n == nullptr) return false;
    {
        owned_ref clip_rect = owned_ref::steal(PyObject_CallMethodNoArgs(surface, n->get_clip));
        if (!clip_rect || !read_int_rect(clip_rect.get(), clip)) return false;
    }
    view_ = PyObject_CallMethodOneArg(surface, n->get_view, n->view_kind);
    if (view_ == nullptr) return false;
    // PyBUF_RECORDS asks for writable memory with strides, so a read-only view fails here.
    if (PyObject_GetBuffer(view_, &buffer_, PyBUF_RECORDS) != 0) return false;
    // Set before the layout is checked, so that the destructor also releases a buffer refused
    // below.
    buffer_held_ = true;
    if (buffer_.ndim != 2 || buffer_.itemsize != bytes_per_pixel || buffer_.shape == nullptr ||
        buffer_.strides == nullptr || buffer_.strides[0] != bytes_per_pixel) {
        PyErr_SetString(PyExc_ValueError, "surface.get_view('2') did not give rows of pixels");
        return false;
    }
    // The view is indexed x first: a 100 by 50 surface of 4-byte pixels has shape (100, 50),
    // strides[0] of 4 and the pitch in strides[1].
    pixels_ = {buffer_.buf, buffer_.shape[0], buffer_.shape[1], buffer_.strides[1]};
    return true;
}

bool surface_pixels::acquire(PyObject* surface, const pixel_format& format,
                             kernels::draw::pixel_target* target, bool painted_holding_lock) {
    const int bytes = format.bytes_per_pixel;
    long clip[4];
    surface_fields fields;
    // Without a view nothing pins the memory, so this path needs the lock held during painting and
    // pixels the surface itself allocated.
    if (painted_holding_lock && read_surface_fields(surface, &fields) && fields.owns_pixels) {
        if (fields.bytes_per_pixel != bytes) {  // as the view would find it
            PyErr_SetString(PyExc_ValueError, "surface.get_view('2') did not give rows of pixels");
            return false;
        }
        pixels_ = {fields.pixels, fields.width, fields.height, fields.pitch};
        clip[0] = fields.clip_x;
        clip[1] = fields.clip_y;
        clip[2] = fields.clip_w;
        clip[3] = fields.clip_h;
    } else if (!acquire_view(surface, bytes, clip)) {
        return false;
    }
    // Limited to INT_MAX so that the clip edges, clamped to these sizes, fit in an int.
    const long w = static_cast<long>(std::min<Py_ssize_t>(pixels_.width, INT_MAX));
    const long h = static_cast<long>(std::min<Py_ssize_t>(pixels_.height, INT_MAX));
    kernels::draw::pixel_target& t = *target;
    t.origin = static_cast<std::uint8_t*>(pixels_.origin);
    t.pitch = pixels_.pitch;
    t.bytes_per_pixel = bytes;
    // The clip rectangle, within the surface (pygame keeps it so; a subclass might not).
    const long x0 = clip[0], y0 = clip[1];
    // An empty or negative width, or a sum that would overflow a long, makes the right edge equal
    // the left, so nothing is painted.
    const long x1 = clip[2] > 0 && x0 <= LONG_MAX - clip[2] ? x0 + clip[2] : x0;
    const long y1 = clip[3] > 0 && y0 <= LONG_MAX - clip[3] ? y0 + clip[3] : y0;
    t.clip_x0 = clamp_to_int(x0, 0, w);
    t.clip_y0 = clamp_to_int(y0, 0, h);
    // Clamping from the left edge already stored keeps the box from turning inside out. On a
    // surface 100 wide, a clip at -10 of width 50 becomes 0 to 40, and one at 120 of width 30
    // becomes the empty 100 to 100.
    t.clip_x1 = clamp_to_int(x1, t.clip_x0, w);
    t.clip_y1 = clamp_to_int(y1, t.clip_y0, h);
    t.alpha_byte = format.alpha;
    t.unused_byte = format.unused;
    return true;
}

}  // namespace vestra::shapes::drawing
