"""rounded_rect and rounded_rect_outline: the forms they accept, what they hand to the native
functions, the values they refuse (with their messages) before the native side sees them, the
thick stroke, and the note on a missing pygame."""

import inspect
import itertools
import json
import math
import subprocess
import sys
import textwrap
from fractions import Fraction
from pathlib import Path

import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import fast_shapes, rounded_rect, rounded_rect_outline

INT32_MAX = 2**31 - 1
FILLED = fast_shapes._create_rounded_rect_surface_optimized
OUTLINE = fast_shapes._create_outlined_rounded_rect_sdf
HERE = Path(__file__).parent


def pixels(surface):
    return surface.get_size(), pygame.image.tobytes(surface, "RGBA")


# (size, radius, color) as a pygame user might write them -> the exact tuples and ints they mean.
FORMS = [
    ((20, 12), 4, (10, 20, 30, 128), (20, 12), 4, (10, 20, 30, 128)),
    ([20, 12], 4, [10, 20, 30], (20, 12), 4, (10, 20, 30, 255)),
    (pygame.Rect(5, 5, 20, 12).size, 4, pygame.Color(10, 20, 30), (20, 12), 4, (10, 20, 30, 255)),
    (pygame.Rect(5, 5, 20, 12), 4, pygame.Color(10, 20, 30), (20, 12), 4, (10, 20, 30, 255)),
    (pygame.Vector2(20.9, 12.2), 4.9, pygame.Color(10, 20, 30, 7), (20, 12), 4, (10, 20, 30, 7)),
    (np.array([20, 12]), np.int64(4), np.array([10, 20, 30], dtype=np.uint8), (20, 12), 4, (10, 20, 30, 255)),
    ((np.float32(20.5), Fraction(25, 2)), Fraction(9, 2), (np.uint8(10), 20, 30), (20, 12), 4, (10, 20, 30, 255)),
    (iter((20, 12)), 2.5, b"\x0a\x14\x1e", (20, 12), 2, (10, 20, 30, 255)),
    ((20, 12), 4, pygame.Vector3(10.9, 20.5, 30), (20, 12), 4, (10, 20, 30, 255)),
    ((20, 12), 4, (10.5, True, 30, 128.9), (20, 12), 4, (10, 1, 30, 128)),
    ((20, 12), 4, 0x0A141E07, (20, 12), 4, (10, 20, 30, 7)),  # an int is 0xRRGGBBAA
    ((20, 12), 4, True, (20, 12), 4, (0, 0, 0, 1)),
    ((20, 12), 10**12, "red", (20, 12), INT32_MAX, (255, 0, 0, 255)),
    ((20, 12), 10**400, "red", (20, 12), INT32_MAX, (255, 0, 0, 255)),
    ((20, 12), math.inf, (0, 0, 0, 0), (20, 12), INT32_MAX, (0, 0, 0, 0)),
    ((20.0, 12.99), -0.0, range(3), (20, 12), 0, (0, 1, 2, 255)),
]
if hasattr(pygame, "FRect"):  # pygame-ce
    FORMS.append((pygame.FRect(0.5, 0, 20.7, 12.2), 4, (10, 20, 30), (20, 12), 4, (10, 20, 30, 255)))


@pytest.mark.parametrize("size, radius, color, want_size, want_radius, want_color", FORMS)
def test_wrappers_draw_what_the_native_functions_draw_for_the_exact_values(
    size, radius, color, want_size, want_radius, want_color
):
    assert pixels(rounded_rect(size, radius, color)) == pixels(FILLED(want_size, want_radius, want_color))
    # An iterator is spent by the first call: the outline gets the same values afresh.
    if isinstance(size, type(iter(()))):
        size = iter(want_size)
    assert pixels(rounded_rect_outline(size, radius, 3, want_color)) == pixels(
        OUTLINE(want_size, want_radius, 3.0, want_color)
    )


def test_wrappers_hand_the_native_functions_exact_tuples_of_ints():
    # The wrappers keep the native functions they found on their first call, so the spies go in
    # before any call, in a fresh interpreter.
    script = """
        import json, math, pygame
        from vestra_ui.fast.shapes import fast_shapes, rounded_rect, rounded_rect_outline
        calls = []
        for name in ("_create_rounded_rect_surface_optimized", "_create_outlined_rounded_rect_sdf"):
            real = getattr(fast_shapes, name)
            def spy(*args, _real=real):
                calls.append([[type(a).__name__, a] for a in args])
                return _real(*args)
            setattr(fast_shapes, name, spy)
        rounded_rect([20.5, 12], 4.5, pygame.Color(1, 2, 3))
        rounded_rect_outline(pygame.Rect(1, 1, 20, 12), math.inf, 2, "red")
        rounded_rect((20, 12), 4, (1, 2, 3))
        rounded_rect_outline((20, 12), 4, 2.0, (1, 2, 3, 4))
        print(json.dumps(calls))
    """
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                            text=True, timeout=120, cwd=HERE)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout.splitlines()[-1]) == [
        [["tuple", [20, 12]], ["int", 4], ["tuple", [1, 2, 3, 255]]],
        [["tuple", [20, 12]], ["int", INT32_MAX], ["float", 2.0], ["tuple", [255, 0, 0, 255]]],
        [["tuple", [20, 12]], ["int", 4], ["tuple", [1, 2, 3]]],
        [["tuple", [20, 12]], ["int", 4], ["float", 2.0], ["tuple", [1, 2, 3, 4]]],
    ]


def test_wrappers_return_a_surface_of_the_requested_size():
    surface = rounded_rect_outline((33, 7), 2, 1.5, "white")
    assert surface.get_size() == (33, 7)
    assert surface.get_flags() & pygame.SRCALPHA


class Endless:
    """An iterable that never ends and counts what was read from it."""

    def __init__(self):
        self.read = 0

    def __iter__(self):
        for n in itertools.count():
            self.read += 1
            yield n % 200


COLOR_TYPE = "color must be a pygame.Color, a colour name or 3 or 4 channel values, got"
BAD = [
    # (argument overrides, exception, message)
    ({"size": 20}, TypeError, "size must be a (width, height) pair, got int"),
    ({"size": "20x12"}, TypeError, "size must be a (width, height) pair, got str"),
    ({"size": b"ab"}, TypeError, "size must be a (width, height) pair, got bytes"),
    ({"size": (20, 12, 3)}, ValueError, "size must have 2 items (width, height), got 3"),
    ({"size": [20]}, ValueError, "size must have 2 items (width, height), got 1"),
    ({"size": Endless()}, ValueError, "size must have 2 items (width, height), got more than 2"),
    ({"size": (-1, 12)}, ValueError, "size items must be finite, from 0 to 2147483647, got -1"),
    ({"size": pygame.Rect(0, 0, -3, 12)}, ValueError, "size items must be finite, from 0 to 2147483647, got -3"),
    ({"size": (20, math.nan)}, ValueError, "size items must be finite, from 0 to 2147483647, got nan"),
    ({"size": (20, -math.inf)}, ValueError, "size items must be finite, from 0 to 2147483647, got -inf"),
    ({"size": (2**31, 12)}, ValueError, "size items must be finite, from 0 to 2147483647, got 2147483648"),
    ({"size": (2147483647.5, 12)}, ValueError, "size items must be finite, from 0 to 2147483647, got 2147483647.5"),
    ({"size": (10**400, 12)}, ValueError, f"size items must be finite, from 0 to 2147483647, got {10**400}"),
    ({"size": ("20", 12)}, TypeError, "size item must be a number, got str"),
    ({"size": (True, 12)}, TypeError, "size item must be a number, got bool"),
    ({"size": (20, 1j)}, TypeError, "size item must be a number, got complex"),
    ({"radius": -1}, ValueError, "radius must not be negative or NaN, got -1"),
    ({"radius": -(10**400)}, ValueError, f"radius must not be negative or NaN, got {-(10**400)}"),
    ({"radius": math.nan}, ValueError, "radius must not be negative or NaN, got nan"),
    ({"radius": -math.inf}, ValueError, "radius must not be negative or NaN, got -inf"),
    ({"radius": "4"}, TypeError, "radius must be a number, got str"),
    ({"radius": None}, TypeError, "radius must be a number, got NoneType"),
    ({"radius": False}, TypeError, "radius must be a number, got bool"),
    ({"color": (10, 20)}, ValueError, "color must have 3 or 4 channels, got 2"),
    ({"color": (1, 2, 3, 4, 5)}, ValueError, "color must have 3 or 4 channels, got 5"),
    ({"color": [1, 2, 3, 4, 5, 6]}, ValueError, "color must have 3 or 4 channels, got 6"),
    ({"color": Endless()}, TypeError, f"{COLOR_TYPE} Endless"),
    ({"color": itertools.count()}, TypeError, f"{COLOR_TYPE} count"),
    ({"color": b"ab"}, ValueError, "color must have 3 or 4 channels, got 2"),
    ({"color": (256, 0, 0)}, ValueError, "color channels must be from 0 to 255, got 256"),
    ({"color": (0, 0, 0, -1)}, ValueError, "color channels must be from 0 to 255, got -1"),
    ({"color": (0, 10**400, 0)}, ValueError, f"color channels must be from 0 to 255, got {10**400}"),
    ({"color": (0, -1.0, 0)}, ValueError, "color channels must be from 0 to 255, got -1.0"),
    ({"color": (0, "1", 0)}, ValueError, "color channels must be numbers, got str"),
    ({"color": "no such colour"}, ValueError, "color name 'no such colour' is not known to pygame"),
    ({"color": 2**32}, ValueError, "color as an int must be from 0 to 0xFFFFFFFF (0xRRGGBBAA), got 4294967296"),
    ({"color": -1}, ValueError, "color as an int must be from 0 to 0xFFFFFFFF (0xRRGGBBAA), got -1"),
    ({"color": 1.5}, TypeError, f"{COLOR_TYPE} float"),
    ({"color": None}, TypeError, f"{COLOR_TYPE} NoneType"),
]
OUTLINE_BAD = [
    ({"width": -0.5}, ValueError, "width must be finite and not negative, got -0.5"),
    ({"width": -1}, ValueError, "width must be finite and not negative, got -1"),
    ({"width": math.inf}, ValueError, "width must be finite and not negative, got inf"),
    ({"width": math.nan}, ValueError, "width must be finite and not negative, got nan"),
    ({"width": 10**400}, ValueError, f"width must be finite and not negative, got {10**400}"),
    ({"width": "2"}, TypeError, "width must be a number, got str"),
    ({"width": True}, TypeError, "width must be a number, got bool"),
]


def _call(function, overrides):
    args = {"size": (20, 12), "radius": 4, "color": (10, 20, 30)} | overrides
    if function is rounded_rect_outline:
        args.setdefault("width", 2.0)
    return function(**args)


def _refused(fake_pygame, function, overrides, error, message):
    with pytest.raises(error) as raised:
        _call(function, overrides)
    assert str(raised.value) == message
    assert fake_pygame.calls == []  # the native function never ran


@pytest.mark.parametrize("function", [rounded_rect, rounded_rect_outline])
@pytest.mark.parametrize("overrides, error, message", BAD)
def test_bad_values_are_refused_before_the_native_call(fake_pygame, function, overrides, error, message):
    _refused(fake_pygame, function, overrides, error, message)


@pytest.mark.parametrize("overrides, error, message", OUTLINE_BAD)
def test_bad_stroke_widths_are_refused(fake_pygame, overrides, error, message):
    _refused(fake_pygame, rounded_rect_outline, overrides, error, message)


def test_the_native_calls_are_seen_by_the_fake_pygame(fake_pygame):
    # The control for the refusal tests: an accepted call does reach the native side.
    _call(rounded_rect_outline, {})
    _call(rounded_rect, {})
    assert [c[0] for c in fake_pygame.calls if c[0] == "Surface"] == ["Surface", "Surface"]


def test_endless_iterables_are_read_no_further_than_needed():
    # A size may be any iterable; a colour must be a sequence, so an iterator is not read at all.
    size, color = Endless(), Endless()
    for args, error in (((size, 1, (1, 2, 3)), ValueError), (((4, 4), 1, color), TypeError)):
        with pytest.raises(error):
            rounded_rect(*args)
    assert (size.read, color.read) == (3, 0)


def test_a_surface_too_large_to_allocate_names_the_size():
    # SDL cannot even address a row of 600000000 pixels: it fails before allocating anything. In
    # a fresh interpreter, whose first calls give exact tuples: nothing of pygame is looked up yet.
    script = """
        import pygame
        from vestra_ui.fast.shapes import rounded_rect, rounded_rect_outline
        for call in (lambda: rounded_rect((600000000, 1), 0, (1, 2, 3)),
                     lambda: rounded_rect_outline((600000000, 1), 0, 0.25, (1, 2, 3))):
            try:
                call()
            except pygame.error as error:
                print(repr(str(error)), repr(error.__cause__))
    """
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                            text=True, timeout=120, cwd=HERE)
    assert result.returncode == 0, result.stderr
    message = ("'size (600000000, 1) is too large: its surface of 600000000 x 1 pixels could not "
               "be allocated (Out of memory)' error('Out of memory')")
    assert result.stdout.splitlines()[-2:] == [message, message]


def test_int_colours_are_read_as_pygame_color_reads_them():
    for value in (0, 0x11223344, 0xFFFFFFFF, True):
        assert pixels(rounded_rect((6, 4), 1, value)) == pixels(FILLED((6, 4), 1, tuple(pygame.Color(value))))


def _python_twin(function):
    # A Python function of the same signature: its binding errors are the reference.
    names = ", ".join(inspect.signature(function).parameters)
    namespace = {}
    exec(f"def {function.__name__}({names}): pass", namespace)
    return namespace[function.__name__]


BINDINGS = [
    ((), {}),
    (((4, 4),), {}),
    (((4, 4), 1, (1, 2, 3), 2.0, "extra"), {}),
    (((4, 4), 1), {"colr": (1, 2, 3)}),
    (((4, 4), 1), {"color": (1, 2, 3), "size": (4, 4)}),
    (((4, 4),), {"radius": 1, "colour": (1, 2, 3), "width": 1}),
    ((), {"size": (4, 4), "radius": 1, "color": (1, 2, 3), "width": 1, "x": 0}),
]


@pytest.mark.parametrize("function", [rounded_rect, rounded_rect_outline])
@pytest.mark.parametrize("args, kwargs", BINDINGS)
def test_argument_binding_fails_as_for_a_python_function(function, args, kwargs):
    with pytest.raises(TypeError) as expected:
        _python_twin(function)(*args, **kwargs)
    with pytest.raises(TypeError) as raised:
        function(*args, **kwargs)
    assert str(raised.value) == str(expected.value)


def test_arguments_bind_by_keyword_in_any_order():
    want = pixels(FILLED((9, 7), 3, (1, 2, 3)))
    assert pixels(rounded_rect(color=(1, 2, 3), size=(9, 7), radius=3)) == want
    assert pixels(rounded_rect((9, 7), color=(1, 2, 3), radius=3)) == want
    assert pixels(rounded_rect_outline((9, 7), 3, color=(1, 2, 3), width=1.0)) == pixels(
        OUTLINE((9, 7), 3, 1.0, (1, 2, 3))
    )
    assert list(inspect.signature(rounded_rect_outline).parameters) == ["size", "radius", "width", "color"]


# (size, radius, width): a stroke of half the shorter side or more draws the filled shape.
THICK = [((10, 10), 2, 5.0), ((10, 10), 2, 50), ((80, 40), 8, 20), ((80, 40), 8, 60.5), ((9, 7), 3, 3.5),
         ((0, 5), 1, 0.0), ((7, 1), 0, 0.5)]
THIN = [((10, 10), 2, 4.99), ((80, 40), 8, 19.5), ((9, 7), 3, 3.4)]


@pytest.mark.parametrize("size, radius, width", THICK)
def test_a_thick_stroke_draws_the_filled_shape(size, radius, width):
    color = (200, 100, 50, 220)
    assert pixels(rounded_rect_outline(size, radius, width, color)) == pixels(rounded_rect(size, radius, color))


@pytest.mark.parametrize("size, radius, width", THIN)
def test_a_thinner_stroke_keeps_the_native_outline(size, radius, width):
    color = (200, 100, 50, 220)
    drawn = pixels(rounded_rect_outline(size, radius, width, color))
    assert drawn == pixels(OUTLINE(size, radius, float(width), color))
    assert drawn != pixels(rounded_rect(size, radius, color))


NOTE_SCRIPT = """
import importlib.abc, json, sys
class Hide(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if name.split('.')[0] == 'pygame':
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)
sys.meta_path.insert(0, Hide())
from vestra_ui.fast.shapes import rounded_rect, rounded_rect_outline
lazy = [name in sys.modules for name in ('pygame', 'numpy', 'vestra_ui.fast.shapes.fast_shapes')]
outcomes = []
for call in (lambda: rounded_rect((4, 4), 1, (1, 2, 3)), lambda: rounded_rect_outline((4, 4), 1, 1, 'red')):
    try:
        call()
    except ModuleNotFoundError as exc:
        outcomes.append([str(exc), exc.name, getattr(exc, '__notes__', [])])
try:
    import vestra_ui.fast.shapes.fast_shapes
except ModuleNotFoundError as exc:
    outcomes.append([str(exc), exc.name, getattr(exc, '__notes__', [])])
print(json.dumps([lazy] + outcomes + ['pygame' in sys.modules]))
"""


def test_without_pygame_the_public_functions_say_which_extra_installs_it():
    result = subprocess.run([sys.executable, "-c", NOTE_SCRIPT], capture_output=True, text=True,
                            timeout=120, cwd=HERE)
    assert result.returncode == 0, result.stderr
    lazy, *public, native, pygame_loaded = json.loads(result.stdout.splitlines()[-1])
    assert lazy == [False, False, False]  # importing the package loads none of them
    for message, name, notes in public:
        assert (message, name) == ("No module named 'pygame'", "pygame")
        assert len(notes) == 1 and "pip install pygame " in notes[0] and "pip install pygame-ce" in notes[0]
    assert native == ["No module named 'pygame'", "pygame", []]  # the native module's own failure
    assert pygame_loaded is False


def test_docstring_examples_hold():
    import doctest

    from vestra_ui.fast import shapes

    result = doctest.testmod(shapes)
    assert result.attempted >= 5 and result.failed == 0
