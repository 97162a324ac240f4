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
}

_PARTIAL_EDGE = (
    "asserts pixels of exactly the paint colour (or counts them) where the shape's edge covers "
    "them only in part; they are anti-aliased here, painted by the area they cover"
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


# Excluded tests that only one of pygame and pygame-ce ships.
ONE_PYGAME_ONLY = {"DrawCircleTest.test_x_bounds"}


def test_every_excluded_test_still_exists():
    collected = {case.id for case in CASES}
    missing = set(EXCLUDED) - collected - ONE_PYGAME_ONLY
    assert not missing, sorted(missing)
