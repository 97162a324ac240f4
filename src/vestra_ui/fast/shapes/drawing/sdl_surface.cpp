#include "sdl_surface.hpp"

#include <dlfcn.h>

#include <cstdint>

#include "shell/interpreter_lock.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::drawing {

// SDL2's SDL_PixelFormat, up to the fields read here, and SDL_Surface: public structures whose
// layout holds for every SDL 2 release.
struct sdl_pixel_format {
    std::uint32_t format;
    void* palette;
    std::uint8_t bits_per_pixel, bytes_per_pixel;
    std::uint8_t padding[2];
    std::uint32_t masks[4];
};

struct sdl_surface {
    std::uint32_t flags;
    sdl_pixel_format* format;
    int w, h;
    int pitch;
    void* pixels;
    void* userdata;
    int locked;
    void* list_blitmap;
    struct {
        int x, y, w, h;
    } clip_rect;
    void* map;
    int refcount;
};

namespace {

// The Surface object's struct as pygame's C modules declare it, up to the field read here.
struct surface_object {
    PyObject_HEAD
    sdl_surface* surf;
};

// SDL_Surface flags: pixels not owned by the surface, RLE-encoded, never freed.
constexpr std::uint32_t sdl_prealloc = 0x00000001;
constexpr std::uint32_t sdl_rleaccel = 0x00000002;
constexpr std::uint32_t sdl_dontfree = 0x00000004;

struct sdl_version {
    std::uint8_t major, minor, patch;
};

using free_surface_function = void (*)(sdl_surface*);
using get_version_function = void (*)(sdl_version*);

// Found once under the interpreter lock and kept for the process; `surface_type` null when any
// step failed, and every surface is then painted with the lock held; `fields_readable` false
// when the fields could not be trusted, and every surface is then read through its methods.
struct sdl_access {
    bool tried;
    PyTypeObject* surface_type;
    free_surface_function free_surface;
    bool fields_readable;
};
sdl_access access{};

// The fields of a surface of pygame's own type, as read_surface_fields reads them once trusted.
bool read_fields(PyObject* surface, surface_fields* out) {
    if (Py_TYPE(surface) != access.surface_type) return false;
    const sdl_surface* s = reinterpret_cast<surface_object*>(surface)->surf;
    if (s == nullptr || s->format == nullptr || (s->flags & sdl_rleaccel) != 0) return false;
    const sdl_pixel_format& f = *s->format;
    *out = {f.bits_per_pixel, f.bytes_per_pixel, {f.masks[0], f.masks[1], f.masks[2], f.masks[3]},
            s->w, s->h, s->pitch, s->pixels,
            s->clip_rect.x, s->clip_rect.y, s->clip_rect.w, s->clip_rect.h,
            (s->flags & (sdl_prealloc | sdl_dontfree)) == 0};
    return true;
}

// An int a method gives, or `fallback` where the call fails or gives something else.
long method_long(PyObject* object, const char* name, long fallback) {
    owned_ref value = owned_ref::steal(PyObject_CallMethod(object, name, nullptr));
    const long v = value && PyLong_Check(value.get()) ? PyLong_AsLong(value.get()) : fallback;
    PyErr_Clear();
    return v;
}

// `count` ints of a sequence a method gives, into `out`; false where anything fails.
bool method_longs(PyObject* object, const char* name, long* out, Py_ssize_t count) {
    owned_ref value = owned_ref::steal(PyObject_CallMethod(object, name, nullptr));
    owned_ref items = value ? owned_ref::steal(PySequence_Tuple(value.get())) : owned_ref();
    bool ok = items && PyTuple_GET_SIZE(items.get()) == count;
    for (Py_ssize_t i = 0; ok && i < count; ++i) {
        out[i] = PyLong_AsLong(PyTuple_GET_ITEM(items.get(), i));
        ok = !(out[i] == -1 && PyErr_Occurred());
    }
    PyErr_Clear();
    return ok;
}

// Do the fields read from `surface` equal what its methods and its view give?
bool fields_agree(PyObject* surface) {
    surface_fields f{};
    if (!read_fields(surface, &f)) return false;
    long masks[4], size[2], clip[4];
    if (!method_longs(surface, "get_masks", masks, 4) || !method_longs(surface, "get_size", size, 2) ||
        !method_longs(surface, "get_clip", clip, 4)) {
        return false;
    }
    bool agree = method_long(surface, "get_bitsize", -1) == f.bits_per_pixel &&
                 method_long(surface, "get_bytesize", -1) == f.bytes_per_pixel &&
                 method_long(surface, "get_pitch", -1) == f.pitch && size[0] == f.width &&
                 size[1] == f.height && clip[0] == f.clip_x && clip[1] == f.clip_y &&
                 clip[2] == f.clip_w && clip[3] == f.clip_h;
    for (int k = 0; k < 4; ++k) agree = agree && static_cast<std::uint32_t>(masks[k]) == f.masks[k];
    owned_ref view = owned_ref::steal(PyObject_CallMethod(surface, "get_view", "s", "2"));
    Py_buffer buffer{};
    if (!view || PyObject_GetBuffer(view.get(), &buffer, PyBUF_RECORDS) != 0) {
        PyErr_Clear();
        return false;
    }
    agree = agree && buffer.buf == f.pixels && buffer.ndim == 2 && buffer.shape[0] == f.width &&
            buffer.shape[1] == f.height && buffer.strides[1] == f.pitch;
    PyBuffer_Release(&buffer);
    return agree;
}

// Surfaces of each byte size (a clip rectangle set on one), on which the fields are checked.
bool probes_agree(PyObject* pygame) {
    owned_ref flag = owned_ref::steal(PyObject_GetAttrString(pygame, "SRCALPHA"));
    const long alpha_flag = flag && PyLong_Check(flag.get()) ? PyLong_AsLong(flag.get()) : 0;
    PyErr_Clear();
    if (alpha_flag <= 0) return false;
    const struct {
        int w, h;
        long flags;
        int depth;
        bool clipped;
    } probes[] = {{5, 3, alpha_flag, 32, true}, {4, 2, 0, 24, false}, {3, 3, 0, 16, false},
                  {2, 5, 0, 8, false}, {7, 1, 0, 32, false}};
    PyObject* type = reinterpret_cast<PyObject*>(access.surface_type);
    for (const auto& p : probes) {
        owned_ref probe = owned_ref::steal(PyObject_CallFunction(type, "(ii)li", p.w, p.h, p.flags, p.depth));
        if (!probe) {
            PyErr_Clear();
            return false;
        }
        if (p.clipped) {
            owned_ref done = owned_ref::steal(PyObject_CallMethod(probe.get(), "set_clip", "((iiii))", 1, 1, 3, 2));
            if (!done) {
                PyErr_Clear();
                return false;
            }
        }
        if (!fields_agree(probe.get())) return false;
    }
    return true;
}

// 2 when pygame was built against SDL 2 (pygame.get_sdl_version()), else another number or -1.
long pygame_sdl_major(PyObject* pygame) {
    owned_ref version = owned_ref::steal(PyObject_CallMethod(pygame, "get_sdl_version", nullptr));
    if (!version || !PyTuple_Check(version.get()) || PyTuple_GET_SIZE(version.get()) < 1) return -1;
    return PyLong_AsLong(PyTuple_GET_ITEM(version.get(), 0));
}

// The SDL library pygame.surface was linked against, already loaded: its symbols are looked up
// through the module's own shared object, whose dependencies include it.
void* surface_module_library(PyObject* surface_module) {
    owned_ref path = owned_ref::steal(PyObject_GetAttrString(surface_module, "__file__"));
    const char* text = path && PyUnicode_Check(path.get()) ? PyUnicode_AsUTF8(path.get()) : nullptr;
    if (text == nullptr) return nullptr;
    return dlopen(text, RTLD_NOW | RTLD_NOLOAD);
}

void load_access() {
    access.tried = true;
    owned_ref pygame = owned_ref::steal(PyImport_ImportModule("pygame"));
    owned_ref surface_module = owned_ref::steal(PyImport_ImportModule("pygame.surface"));
    if (!pygame || !surface_module || pygame_sdl_major(pygame.get()) != 2) return;
    owned_ref surface_type = owned_ref::steal(PyObject_GetAttrString(pygame.get(), "Surface"));
    // Slot 0 of the surface module's C API is its Surface type.
    auto* api = static_cast<void**>(PyCapsule_Import("pygame.surface._PYGAME_C_API", 0));
    if (!surface_type || api == nullptr || api[0] != static_cast<void*>(surface_type.get()) ||
        !PyType_Check(surface_type.get())) {
        return;
    }
    void* library = surface_module_library(surface_module.get());
    if (library == nullptr) return;
    auto free_surface = reinterpret_cast<free_surface_function>(dlsym(library, "SDL_FreeSurface"));
    auto get_version = reinterpret_cast<get_version_function>(dlsym(library, "SDL_GetVersion"));
    if (free_surface == nullptr || get_version == nullptr) return;
    sdl_version linked{};
    get_version(&linked);
    if (linked.major != 2) return;
    access.free_surface = free_surface;
    access.surface_type = reinterpret_cast<PyTypeObject*>(surface_type.release());
    access.fields_readable = probes_agree(pygame.get());
}

void ensure_access() {
    if (access.tried) return;
    load_access();
    PyErr_Clear();  // a failed step means the slower path is taken, not an error of the call
}

bool matches(const sdl_surface& s, const viewed_pixels& view) {
    return s.pixels == view.origin && s.w == view.width && s.h == view.height &&
           s.pitch == view.pitch && s.refcount >= 1 &&
           (s.flags & (sdl_prealloc | sdl_rleaccel | sdl_dontfree)) == 0;
}

}  // namespace

bool read_surface_fields(PyObject* surface, surface_fields* out) {
    ensure_access();
    return access.fields_readable && read_fields(surface, out);
}

sdl_surface_ref::~sdl_surface_ref() noexcept(false) {
    if (surface_ != nullptr && guard_may_release()) release();
}

bool sdl_surface_ref::take(PyObject* surface, const viewed_pixels& view) {
    ensure_access();
    if (access.surface_type == nullptr || !PyObject_TypeCheck(surface, access.surface_type)) {
        return false;
    }
    sdl_surface* const s = reinterpret_cast<surface_object*>(surface)->surf;
    if (s == nullptr || !matches(*s, view)) return false;
    ++s->refcount;  // SDL changes it only in calls made with the lock held
    surface_ = s;
    return true;
}

void sdl_surface_ref::release() {
    sdl_surface* const s = surface_;
    surface_ = nullptr;
    if (s != nullptr) access.free_surface(s);
}

}  // namespace vestra::shapes::drawing
