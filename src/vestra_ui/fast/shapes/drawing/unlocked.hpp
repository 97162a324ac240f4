// The one place where `draw` lets go of the interpreter lock.
//
// At interpreter exit, a thread that takes the lock back is ended by pthread_exit, whose forced
// unwind runs C++ destructors without the lock (and calls std::terminate at a noexcept frame,
// which is why no function of this module is noexcept). The unwind is seen here and noted, so
// that the guards above this frame leave their Python objects alone rather than touch them
// without the lock.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cxxabi.h>

namespace vestra::shapes::drawing {

// True on a thread that is being ended while it waited for the lock.
inline thread_local bool interpreter_gone = false;

// Runs `work`, which must touch no Python object, with the interpreter lock released.
template <typename Work>
void run_unlocked(Work&& work) {
    PyThreadState* saved = PyEval_SaveThread();
    work();
    try {
        PyEval_RestoreThread(saved);
    } catch (abi::__forced_unwind&) {
        interpreter_gone = true;
        throw;
    }
}

}  // namespace vestra::shapes::drawing
