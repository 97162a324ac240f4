// NumPy's C API and the type objects that the module checks at import.
#pragma once

namespace vestra::shapes {

// Runs NumPy's C-API import; on any failure sets the module's ImportError in place of
// NumPy's own error. Returns -1 on failure.
int import_numpy_c_api();

// Fetches `builtins.type` and NumPy's type objects and checks their sizes against the sizes
// the module was built for. Returns -1 with an exception set on failure.
int check_imported_type_sizes();

}  // namespace vestra::shapes
