"""Reading the module's traceback entries off an exception."""

SOURCE_FILE = "src/vestra_ui/fast/shapes/fast_shapes.cpp"
MODULE = "vestra_ui.fast.shapes.fast_shapes"
OUTLINE = MODULE + "._create_outlined_rounded_rect_sdf"
FILLED = MODULE + "._create_rounded_rect_surface_optimized"
INIT = "init " + MODULE


def module_entries(exc):
    """(function name, line) of every entry the module added, outermost first."""
    found = []
    tb = exc.__traceback__
    while tb is not None:
        code = tb.tb_frame.f_code
        if code.co_filename == SOURCE_FILE:
            found.append((code.co_name, tb.tb_lineno))
        tb = tb.tb_next
    return found
