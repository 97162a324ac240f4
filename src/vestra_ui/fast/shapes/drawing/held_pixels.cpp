#include "held_pixels.hpp"

#include <pthread.h>

#include <new>

#include "sdl_surface.hpp"
#include "shell/owned_ref.hpp"

namespace vestra::shapes::drawing {

namespace {

// The claims being painted. Plain pthread objects: nothing to destroy at exit, while a daemon
// thread may still be painting.
pthread_mutex_t claims_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t claims_changed = PTHREAD_COND_INITIALIZER;
pixel_claim* claims = nullptr;

// The records of calls painting without the lock; changed only with the lock held.
held_record* painting = nullptr;

bool overlaps_any(const pixel_claim& claim) noexcept {
    for (const pixel_claim* other = claims; other != nullptr; other = other->next) {
        if (claim.begin < other->end && other->begin < claim.end) return true;
    }
    return false;
}

void before_fork() noexcept { pthread_mutex_lock(&claims_mutex); }
void after_fork_in_parent() noexcept { pthread_mutex_unlock(&claims_mutex); }
// The claims belong to threads the child does not have; the waiters too.
void after_fork_in_child() noexcept {
    claims = nullptr;
    pthread_cond_init(&claims_changed, nullptr);
    pthread_mutex_unlock(&claims_mutex);
}

// Run by os.fork in the child, with the interpreter lock: the views and references of the calls
// that were painting in other threads.
PyObject* release_other_threads_pixels(PyObject*, PyObject*) {
    while (painting != nullptr) {
        held_record* r = painting;
        painting = r->next;
        delete r;
    }
    Py_RETURN_NONE;
}

PyMethodDef release_in_child = {"_release_other_threads_pixels", release_other_threads_pixels,
                                METH_NOARGS, nullptr};

// Interpreter lock held. Installs the fork handlers once; false when they could not be.
bool fork_handlers_installed() {
    static int installed = 0;  // 1 done, -1 failed
    if (installed != 0) return installed > 0;
    installed = -1;
    if (pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child) != 0) return false;
    owned_ref os = owned_ref::steal(PyImport_ImportModule("os"));
    owned_ref hook = owned_ref::steal(PyCFunction_New(&release_in_child, nullptr));
    owned_ref register_at_fork =
        os ? owned_ref::steal(PyObject_GetAttrString(os.get(), "register_at_fork")) : owned_ref();
    owned_ref keywords = owned_ref::steal(PyDict_New());
    if (!hook || !register_at_fork || !keywords ||
        PyDict_SetItemString(keywords.get(), "after_in_child", hook.get()) < 0) {
        PyErr_Clear();
        return false;
    }
    owned_ref empty = owned_ref::steal(PyTuple_New(0));
    owned_ref done = empty ? owned_ref::steal(PyObject_Call(register_at_fork.get(), empty.get(),
                                                            keywords.get()))
                           : owned_ref();
    if (!done) {
        PyErr_Clear();
        return false;
    }
    installed = 1;
    return true;
}

}  // namespace

void claim_pixels(pixel_claim* claim) noexcept {
    pthread_mutex_lock(&claims_mutex);
    while (overlaps_any(*claim)) pthread_cond_wait(&claims_changed, &claims_mutex);
    claim->next = claims;
    claims = claim;
    pthread_mutex_unlock(&claims_mutex);
}

void drop_claim(pixel_claim* claim) noexcept {
    pthread_mutex_lock(&claims_mutex);
    for (pixel_claim** link = &claims; *link != nullptr; link = &(*link)->next) {
        if (*link == claim) {
            *link = claim->next;
            break;
        }
    }
    pthread_cond_broadcast(&claims_changed);
    pthread_mutex_unlock(&claims_mutex);
}

held_pixels::~held_pixels() noexcept(false) {
    if (record_ == nullptr || record_ == &local_ || !guard_may_release()) return;
    if (without_lock_) {
        if (record_->previous != nullptr) record_->previous->next = record_->next;
        else painting = record_->next;
        if (record_->next != nullptr) record_->next->previous = record_->previous;
    }
    delete record_;
}

bool held_pixels::acquire(PyObject* surface, const pixel_format& format,
                          kernels::draw::pixel_target* target, bool may_let_go) {
    record_ = may_let_go ? new (std::nothrow) held_record : &local_;
    if (record_ == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    if (!record_->pixels.acquire(surface, format, target, !may_let_go)) return false;
    const viewed_pixels& view = record_->pixels.pixels();
    // The rows the memory spans, the last one up to its last pixel.
    const Py_ssize_t w = view.width, h = view.height, pitch = view.pitch;
    begin_ = static_cast<const std::uint8_t*>(view.origin);
    end_ = h > 0 && w > 0 ? begin_ + pitch * (h - 1) + w * format.bytes_per_pixel : begin_;
    without_lock_ = may_let_go && pitch > 0 && fork_handlers_installed() &&
                    record_->reference.take(surface, view);
    if (without_lock_) {
        record_->next = painting;
        if (painting != nullptr) painting->previous = record_;
        painting = record_;
    }
    return true;
}

}  // namespace vestra::shapes::drawing
