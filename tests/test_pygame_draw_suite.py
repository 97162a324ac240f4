"""pygame's own draw tests (`pygame/tests/draw_test.py` of the installed pygame or pygame-ce), run
against this package's `draw` functions.

pygame's test classes call the function under test through a class attribute (`draw_rect`, bound
as `staticmethod(draw.rect)` in their base class); each class here is pygame's with that attribute
bound to ours instead. Every test must pass but those listed in EXCLUDED, each with the reason it
cannot: those must still exist and still fail, so that the list stays true.
"""

import importlib
import unittest
from pathlib import Path

import pygame
import pytest

from vestra_ui.fast.shapes import draw

# Our function -> pygame's test classes for it. Each class calls the function as `draw_<name>`.
SUITES = {
    "rect": ["DrawRectTest"],
    "circle": ["DrawCircleTest"],
    "ellipse": ["DrawEllipseTest"],
    "arc": ["DrawArcTest"],
    "line": ["DrawLineTest"],
    "lines": ["DrawLinesTest"],
    "aaline": ["DrawAALineTest"],
    "aalines": ["DrawAALinesTest"],
    "polygon": ["DrawPolygonTest"],
}

_PARTIAL_EDGE = (
    "asserts pixels of exactly the paint colour (or counts them) where the shape's edge covers "
    "them only in part; they are anti-aliased here, painted by the area they cover"
)
_PIXEL_CENTRED = (
    "expects pixels of exactly the paint colour where pygame's lines, drawn through pixel "
    "centres, fill whole pixels; here a shape covers the area of its geometry, so a line of "
    "width 1 along whole coordinates covers two pixels by half"
)
_FRACTIONAL = (
    "expects a TypeError for fractional numbers (a float width, radius or rect item); they are "
    "drawn at their exact size here"
)

# "Class.test" -> why it cannot pass here.
EXCLUDED = {
    "DrawRectTest.test_rect__fill": (
        "paints a translucent colour (alpha 205) over opaque black and expects pygame's overwrite "
        "of the pixel; draw.rect blends the paint over what is there"
    ),
    "DrawRectTest.test_rect__kwarg_invalid_types": (
        "expects a TypeError for width 1.1 and radii 10.5 and 5.5; draw.rect draws fractional "
        "widths and radii at their exact size"
    ),
    "DrawCircleTest.test_circle__kwarg_invalid_types": _FRACTIONAL,
    "DrawEllipseTest.test_ellipse__kwarg_invalid_types": _FRACTIONAL,
    **{f"DrawLineTest.{name}": _PIXEL_CENTRED for name in (
        "test_line__color", "test_line__color_with_thickness", "test_line__gaps",
        "test_line__gaps_with_thickness", "test_line__surface_clip", "test_line__valid_end_pos_formats",
        "test_line__valid_start_pos_formats", "test_line__valid_width_values")},
    **{f"DrawLinesTest.{name}": _PIXEL_CENTRED for name in (
        "test_lines__color", "test_lines__color_with_thickness", "test_lines__gaps",
        "test_lines__gaps_with_thickness", "test_lines__surface_clip", "test_lines__valid_closed_values",
        "test_lines__valid_points_format", "test_lines__valid_width_values")},
    **{f"DrawAALineTest.{name}": _PIXEL_CENTRED for name in (
        "test_aaline__color", "test_aaline__gaps", "test_aaline__valid_end_pos_formats",
        "test_anti_aliasing_at_and_outside_the_border", "test_anti_aliasing_float_coordinates",
        "test_short_line_anti_aliasing", "test_short_non_antialiased_lines")},
    **{f"DrawAALinesTest.{name}": _PIXEL_CENTRED for name in (
        "test_aalines__color", "test_aalines__gaps", "test_aalines__valid_closed_values",
        "test_aalines__valid_color_formats", "test_aalines__valid_points_format")},
    **{f"DrawPolygonTest.{name}": _PIXEL_CENTRED for name in (
        "test_1_pixel_high_or_wide_shapes", "test_draw_diamond", "test_draw_square",
        "test_draw_symetric_cross", "test_illumine_shape", "test_polygon__surface_clip")},
    **{f"DrawArcTest.{name}": _PARTIAL_EDGE for name in (
        "test_arc__surface_clip", "test_arc__valid_color_formats", "test_arc__valid_rect_formats",
        "test_arc__valid_start_angle_values", "test_arc__valid_stop_angle_values",
        "test_arc__valid_width_values")},
    "DrawLineTest.test_line__kwarg_invalid_types": _FRACTIONAL,
    "DrawLinesTest.test_lines__kwarg_invalid_types": _FRACTIONAL,
    "DrawPolygonTest.test_polygon__kwarg_invalid_types": _FRACTIONAL,
    "DrawArcTest.test_arc__kwarg_invalid_types": _FRACTIONAL,
    **{f"DrawCircleTest.{name}": _PARTIAL_EDGE for name in (
        "test_circle__surface_clip", "test_circle__valid_center_formats",
        "test_circle__valid_color_formats", "test_circle__valid_radius_values",
        "test_circle__valid_width_values", "test_circle_shape", "test_x_bounds")},
    **{f"DrawEllipseTest.{name}": _PARTIAL_EDGE for name in (
        "test_ellipse", "test_ellipse__1_pixel_height", "test_ellipse__1_pixel_height_spanning_surface",
        "test_ellipse__1_pixel_width", "test_ellipse__1_pixel_width_and_height",
        "test_ellipse__1_pixel_width_spanning_surface", "test_ellipse__big_ellipse",
        "test_ellipse__max_width", "test_ellipse__no_holes", "test_ellipse__surface_clip",
        "test_ellipse__thick_line", "test_ellipse__valid_color_formats",
        "test_ellipse__valid_rect_formats", "test_ellipse__valid_width_values")},
}

# Tests that fail under one of the two pygames only, where their own tests differ.
EXCLUDED_UNDER = {
    "pygame": {
        "DrawAALineTest.test_aaline__valid_color_formats": _PIXEL_CENTRED,
        "DrawAALineTest.test_aaline__valid_start_pos_formats": _PIXEL_CENTRED,
    },
    "pygame-ce": {
        "DrawAALineTest.test_aaline__color_with_thickness": _PIXEL_CENTRED,
        "DrawAALineTest.test_aaline__gaps_with_thickness": _PIXEL_CENTRED,
        "DrawAALineTest.test_aaline__valid_width_values": _PIXEL_CENTRED,
        "DrawAALinesTest.test_aalines__overlap": (
            "expects a joint's pixel fainter than where one line alone passes, as separate lines "
            "blended twice would give; the joined stroke here covers each pixel once, by its area"
        ),
        "DrawAALinesTest.test_aalines__steep_missing_pixel": (
            "expects one pixel of a thin steep segment brighter than 40; the stroke of width 1 "
            "covers it by the area it has there"
        ),
    },
}
EXCLUDED.update(EXCLUDED_UNDER["pygame-ce" if getattr(pygame, "IS_CE", False) else "pygame"])

_TESTS_FOLDER = Path(pygame.__file__).parent / "tests"
if not (_TESTS_FOLDER / "draw_test.py").is_file():
    pytest.skip(f"the installed pygame has no draw tests ({_TESTS_FOLDER / 'draw_test.py'} is missing)",
                allow_module_level=True)

draw_test = importlib.import_module("pygame.tests.draw_test")


def _bound_class(function_name, class_name):
    """pygame's test class `class_name`, calling our `draw.<function_name>`."""
    base = getattr(draw_test, class_name)
    attribute = f"draw_{function_name}"
    assert hasattr(base, attribute), f"{class_name} does not call its function as {attribute}"
    ours = getattr(draw, function_name)
    return type(class_name, (base,), {attribute: staticmethod(ours)})


def _collected():
    cases = []
    for function_name, class_names in SUITES.items():
        for class_name in class_names:
            bound = _bound_class(function_name, class_name)
            for test_name in unittest.defaultTestLoader.getTestCaseNames(bound):
                cases.append(pytest.param(function_name, bound, test_name,
                                          id=f"{class_name}.{test_name}"))
    return cases


CASES = _collected()


def _problems(test_class, test_name):
    """The failures and errors of one test, or None when it was skipped."""
    result = unittest.TestResult()
    test_class(test_name).run(result)
    return None if result.skipped else result.failures + result.errors


@pytest.mark.parametrize("function_name, bound, test_name", CASES)
def test_pygame_draw_test(function_name, bound, test_name):
    assert getattr(bound, f"draw_{function_name}") is getattr(draw, function_name)
    key = f"{bound.__name__}.{test_name}"
    problems = _problems(bound, test_name)
    if problems is None:
        pytest.skip("skipped by pygame's own test")
    if key not in EXCLUDED:
        assert not problems, problems[0][1]
        return
    assert problems, f"{key} passes now: remove it from EXCLUDED ({EXCLUDED[key]})"
    # The control: the same test passes with pygame's own function, so what fails is the
    # difference named in the reason.
    assert _problems(bound.__mro__[1], test_name) == []


# Excluded tests that only one of pygame and pygame-ce ships, or that fail under one alone.
ONE_PYGAME_ONLY = {"DrawCircleTest.test_x_bounds"} | set(EXCLUDED_UNDER["pygame"]) | set(EXCLUDED_UNDER["pygame-ce"])


def test_every_excluded_test_still_exists():
    collected = {case.id for case in CASES}
    missing = set(EXCLUDED) - collected - ONE_PYGAME_ONLY
    assert not missing, sorted(missing)
