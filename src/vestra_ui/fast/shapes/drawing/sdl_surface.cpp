#include "sdl_surface.hpp"

#include <dlfcn.h>

#include <cstdint>

#include "shell/interpreter_lock.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::drawing {

// SDL2's SDL_Surface, a public structure whose layout holds for every SDL 2 release.
struct sdl_surface {
    std::uint32_t flags;
    void* format;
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
// step failed, and every surface is then painted with the lock held.
struct sdl_access {
    bool tried;
    PyTypeObject* surface_type;
    free_surface_function free_surface;
};
sdl_access access{};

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
}

bool matches(const sdl_surface& s, const viewed_pixels& view) {
    return s.pixels == view.origin && s.w == view.width && s.h == view.height &&
           s.pitch == view.pitch && s.refcount >= 1 &&
           (s.flags & (sdl_prealloc | sdl_rleaccel | sdl_dontfree)) == 0;
}

}  // namespace

sdl_surface_ref::~sdl_surface_ref() noexcept(false) {
    if (surface_ != nullptr && guard_may_release()) release();
}

bool sdl_surface_ref::take(PyObject* surface, const viewed_pixels& view) {
    if (!access.tried) {
        load_access();
        PyErr_Clear();  // a failed step means the lock is kept, not an error of the call
    }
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
