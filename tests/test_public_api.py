"""rounded_rect and rounded_rect_outline: the forms they accept, what they hand to the native
functions, and the values they refuse before the native side sees them."""

import math

import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import fast_shapes, rounded_rect, rounded_rect_outline

INT32_MAX = 2**31 - 1
FILLED = "_create_rounded_rect_surface_optimized"
OUTLINE = "_create_outlined_rounded_rect_sdf"


@pytest.fixture
def native_calls(monkeypatch):
    """Records the arguments each wrapper passes on, then lets the real function draw."""
    calls = []
    for name in (FILLED, OUTLINE):
        real = getattr(fast_shapes, name)

        def spy(*args, _real=real, _name=name):
            calls.append((_name, args))
            return _real(*args)

        monkeypatch.setattr(fast_shapes, name, spy)
    return calls


def pixels(surface):
    return pygame.image.tobytes(surface, "RGBA")


# (size, radius, color) as a pygame user might write them -> what the native function receives.
FORMS = [
    ((20, 12), 4, (10, 20, 30, 128), (20, 12), 4, (10, 20, 30, 128)),
    ([20, 12], 4, [10, 20, 30], (20, 12), 4, (10, 20, 30, 255)),
    (pygame.Rect(5, 5, 20, 12).size, 4, pygame.Color(10, 20, 30), (20, 12), 4, (10, 20, 30, 255)),
    (pygame.Vector2(20.9, 12.2), 4.9, pygame.Color(10, 20, 30, 7), (20, 12), 4, (10, 20, 30, 7)),
    (np.array([20, 12]), np.int64(4), np.array([10, 20, 30], dtype=np.uint8), (20, 12), 4, (10, 20, 30, 255)),
    ((20, 12), 10**12, "red", (20, 12), INT32_MAX, (255, 0, 0, 255)),
    ((20, 12), math.inf, (0, 0, 0, 0), (20, 12), INT32_MAX, (0, 0, 0, 0)),
]


@pytest.mark.parametrize("size, radius, color, want_size, want_radius, want_color", FORMS)
def test_wrappers_pass_exact_tuples_of_ints(native_calls, size, radius, color, want_size, want_radius, want_color):
    rounded_rect(size, radius, color)
    rounded_rect_outline(size, radius, 3, color)
    assert native_calls == [
        (FILLED, (want_size, want_radius, want_color)),
        (OUTLINE, (want_size, want_radius, 3.0, want_color)),
    ]
    for _, (size_arg, radius_arg, *rest) in native_calls:
        assert type(size_arg) is tuple and all(type(v) is int for v in size_arg)
        assert type(radius_arg) is int and all(type(v) is int for v in rest[-1])
    assert type(native_calls[1][1][2]) is float


# Through both of the filled function's short paths (radius 0, alpha 0) and its drawing path.
@pytest.mark.parametrize("radius", [0, 1, 4, 99])
@pytest.mark.parametrize("color", [(10, 20, 30), (10, 20, 30, 128), (10, 20, 30, 0)])
def test_wrappers_draw_what_the_native_functions_draw(radius, color):
    assert pixels(rounded_rect([20, 12], radius, list(color))) == pixels(
        fast_shapes._create_rounded_rect_surface_optimized((20, 12), radius, color)
    )
    assert pixels(rounded_rect_outline([20, 12], radius, 2, pygame.Color(*color))) == pixels(
        fast_shapes._create_outlined_rounded_rect_sdf((20, 12), radius, 2.0, color)
    )


def test_wrappers_return_a_surface_of_the_requested_size():
    surface = rounded_rect_outline((33, 7), 2, 1.5, "white")
    assert surface.get_size() == (33, 7)
    assert surface.get_flags() & pygame.SRCALPHA


BAD = [
    # (argument overrides, exception, message fragment)
    ({"size": 20}, TypeError, "size must be a (width, height) pair, got int"),
    ({"size": "20x12"}, TypeError, "size must be a (width, height) pair, got str"),
    ({"size": (20, 12, 3)}, ValueError, "size must have 2 items (width, height), got 3"),
    ({"size": pygame.Rect(0, 0, 20, 12)}, ValueError, "size must have 2 items (width, height), got 4"),
    ({"size": (-1, 12)}, ValueError, "size items must be finite, from 0 to 2147483647, got -1"),
    ({"size": (20, math.nan)}, ValueError, "size items must be finite, from 0 to 2147483647, got nan"),
    ({"size": (2**31, 12)}, ValueError, "got 2147483648"),
    ({"size": ("20", 12)}, TypeError, "size item must be a number, got str"),
    ({"size": (True, 12)}, TypeError, "size item must be a number, got bool"),
    ({"radius": -1}, ValueError, "radius must not be negative or NaN, got -1"),
    ({"radius": math.nan}, ValueError, "radius must not be negative or NaN, got nan"),
    ({"radius": "4"}, TypeError, "radius must be a number, got str"),
    ({"radius": None}, TypeError, "radius must be a number, got NoneType"),
    ({"color": (10, 20)}, ValueError, "color must have 3 or 4 channels, got 2"),
    ({"color": (1, 2, 3, 4, 5)}, ValueError, "color must have 3 or 4 channels, got 5"),
    ({"color": (256, 0, 0)}, ValueError, "color channels must be from 0 to 255, got 256"),
    ({"color": (0, 0, 0, -1)}, ValueError, "color channels must be from 0 to 255, got -1"),
    ({"color": (0.5, 0, 0)}, TypeError, "color channels must be integers, got float"),
    ({"color": "no such colour"}, ValueError, "color name 'no such colour' is not known to pygame"),
    ({"color": 0xFF0000}, TypeError, "color must be a pygame.Color, a colour name or 3 or 4 channel values, got int"),
    ({"color": None}, TypeError, "got NoneType"),
]
OUTLINE_BAD = [
    ({"width": -0.5}, ValueError, "width must be finite and not negative, got -0.5"),
    ({"width": math.inf}, ValueError, "width must be finite and not negative, got inf"),
    ({"width": "2"}, TypeError, "width must be a number, got str"),
]


def _call(function, overrides):
    args = {"size": (20, 12), "radius": 4, "color": (10, 20, 30)} | overrides
    if function is rounded_rect_outline:
        args.setdefault("width", 2.0)
    return function(**args)


@pytest.mark.parametrize("function", [rounded_rect, rounded_rect_outline])
@pytest.mark.parametrize("overrides, error, message", BAD)
def test_bad_values_are_refused_before_the_native_call(native_calls, function, overrides, error, message):
    with pytest.raises(error) as raised:
        _call(function, overrides)
    assert message in str(raised.value)
    assert native_calls == []


@pytest.mark.parametrize("overrides, error, message", OUTLINE_BAD)
def test_bad_stroke_widths_are_refused(native_calls, overrides, error, message):
    with pytest.raises(error) as raised:
        _call(rounded_rect_outline, overrides)
    assert message in str(raised.value)
    assert native_calls == []


def test_docstring_examples_hold():
    import doctest

    from vestra_ui.fast import shapes

    result = doctest.testmod(shapes)
    assert result.attempted >= 2 and result.failed == 0
