#include "traceback_entry.hpp"

#include <frameobject.h>

#include <cstring>
#include <vector>

#include "module_state.hpp"
#include "owned_ref.hpp"

namespace vestra::shapes {

namespace {

struct cached_code {
    const char* function_name;
    const char* file_name;
    int line;
    owned_ref code;
};

// Guarded by the interpreter lock; a module has a few dozen failure points at most.
std::vector<cached_code>& code_cache() {
    static auto* cache = new std::vector<cached_code>;  // never destroyed, like the module
    return *cache;
}

// Returns a borrowed code object, or null with the failure's exception set.
PyCodeObject* code_for(const char* function_name, const char* file_name, int line) {
    auto& cache = code_cache();
    for (const cached_code& entry : cache) {
        if (entry.line == line && std::strcmp(entry.function_name, function_name) == 0 &&
            std::strcmp(entry.file_name, file_name) == 0) {
            return reinterpret_cast<PyCodeObject*>(entry.code.get());
        }
    }
    owned_ref code = owned_ref::steal(
        reinterpret_cast<PyObject*>(PyCode_NewEmpty(file_name, function_name, line)));
    if (!code) return nullptr;
    try {
        cache.push_back({function_name, file_name, line, std::move(code)});
    } catch (...) {
        PyErr_NoMemory();
        return nullptr;
    }
    return reinterpret_cast<PyCodeObject*>(cache.back().code.get());
}

}  // namespace

void add_traceback_entry(const char* function_name, int line) {
    // The code object is made with the pending exception set aside; a failure to make it
    // replaces that exception.
    PyObject* pending = PyErr_GetRaisedException();
    PyCodeObject* code = code_for(function_name, module_source_file, line);
    if (code == nullptr) {
        Py_XDECREF(pending);
        return;
    }
    PyErr_SetRaisedException(pending);

    owned_ref frame = owned_ref::steal(reinterpret_cast<PyObject*>(
        PyFrame_New(PyThreadState_Get(), code, state().globals.get(), nullptr)));
    if (!frame) return;
    // A frame of an empty code object already reports the code object's first line, which is
    // the entry's line.
    PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(frame.get()));
}

}  // namespace vestra::shapes
