"""Anti-aliased rounded rectangles drawn by the native `fast_shapes` module."""
