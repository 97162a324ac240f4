// The interpreter lock around native work, and the one moment a guard runs without it.
//
// While the interpreter finalises, any other thread that takes the lock again (in
// `PyEval_RestoreThread`, or in Python code that let the lock go: a `time.sleep` inside an
// `__int__`, a `__del__`, an exporter's release procedure) is ended on the spot with
// `pthread_exit`. Its forced unwind (`abi::__forced_unwind`) runs the C++ cleanups of every
// frame on its way out, and calls `std::terminate` (SIGABRT, whatever status the program asked
// for) when it meets a `noexcept` frame. Two rules follow for every native frame that can be on
// the stack while Python code runs or the lock is taken back:
//
//  1. It is not `noexcept`: not the bindings, conversions, rasterisers, view acquisition and
//     release, pygame call-outs, the function type's call slot, nor any guard's destructor
//     that may drop a reference (a dropped reference can run a `__del__`). Destructors are
//     implicitly `noexcept`, so a guard's destructor says `noexcept(false)`.
//  2. A guard's destructor touches no Python object and releases no buffer unless
//     `guard_may_release()`. During that unwind it is false: the thread has no
//     attached thread state, and the guard leaks what it holds, as it should, since the
//     process is ending. Nothing else in this module runs a guard without the lock.
//
// Why this test and no other (each was tried on such an unwind, CPython 3.13):
//  * `std::uncaught_exceptions()` reads 0: the unwind is not a thrown C++ exception.
//  * `PyGILState_Check()` reads 1 once any subinterpreter has been created (the check is then
//    switched off for good), although the lock is not held.
//  * `Py_IsFinalizing()` reads 1 also on the main thread that runs `__del__` methods during
//    finalisation with the lock held, where releasing is right.
//  * `PyThreadState_GetUnchecked()` is null exactly when the thread holds no lock: the thread
//    state is attached after the lock is taken, and the thread is ended before that.
//
// Use around any native work that must run without the lock:
//
//     run_without_interpreter_lock([&]() noexcept { kernel(plane, w, h); });
//
// The work touches no Python object, no reference count and no guard, and cannot throw: a C++
// exception would leave the thread without its thread state, where nothing can turn it into a
// Python error. Taking the lock back may end the thread by the unwind above, so the callers'
// frames follow rule 1.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <type_traits>

#include "python_compat.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#endif

namespace vestra::shapes {

// True when this thread holds the interpreter lock (has an attached thread state). A guard's
// destructor that finds it false is being run by the unwind that ends the thread at exit.
inline bool thread_holds_interpreter_lock() noexcept {
    return PyThreadState_GetUnchecked() != nullptr;
}

// Under AddressSanitizer: the frames that the forced unwind skipped left their redzones
// poisoned (their epilogues never ran), and the sanitizer would report the next frames made
// over them, its own included. Clears the shadow of the stack below this frame. Elsewhere a
// no-op. Out of line, so that it adds nothing to the frames of the guards that call it.
[[gnu::noinline, gnu::cold]] inline void forget_unwound_frames() noexcept {
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
        char* const here = static_cast<char*>(__builtin_frame_address(0));
        char* const low = static_cast<char*>(lowest);
        if (low < here) __asan_unpoison_memory_region(low, static_cast<size_t>(here - low));
    }
    pthread_attr_destroy(&attributes);
#endif
}

// For a guard's destructor: true when it may release what it holds. False in the unwind that
// ends the thread at exit, where the guard must leak instead.
inline bool guard_may_release() noexcept {
    if (thread_holds_interpreter_lock()) return true;
    forget_unwound_frames();
    return false;
}

// Runs `work()` with the interpreter lock released and takes the lock back afterwards.
template <typename Work>
void run_without_interpreter_lock(Work&& work) {
    static_assert(std::is_nothrow_invocable_v<Work&>,
                  "work without the interpreter lock must be noexcept");
    PyThreadState* const saved = PyEval_SaveThread();
    work();
    PyEval_RestoreThread(saved);  // at exit, may end this thread instead of returning
}

}  // namespace vestra::shapes
