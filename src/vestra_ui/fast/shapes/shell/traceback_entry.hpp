// Traceback entries: a failing function of the module adds a frame record (its qualified name,
// the module source file and a line) to the exception being raised, so that a Python traceback
// shows where inside the module the failure happened.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace vestra::shapes {

inline constexpr const char* outline_qualified_name =
    "vestra_ui.fast.shapes.fast_shapes._create_outlined_rounded_rect_sdf";
inline constexpr const char* filled_qualified_name =
    "vestra_ui.fast.shapes.fast_shapes._create_rounded_rect_surface_optimized";
inline constexpr const char* init_qualified_name = "init vestra_ui.fast.shapes.fast_shapes";

// Adds an entry to the pending exception. The code object behind it is made once per
// (function, file, line) and cached for the life of the process; the frame is new each time.
void add_traceback_entry(const char* function_name, int line);

}  // namespace vestra::shapes
