"""Binding of call arguments: counts, keywords, type checks and the order of the checks."""
import ctypes
import sys

import pytest

from vestra_ui.fast.shapes import fast_shapes

from entries import FILLED, OUTLINE, module_entries

outline = fast_shapes._create_outlined_rounded_rect_sdf
filled = fast_shapes._create_rounded_rect_surface_optimized
O_NAME = "_create_outlined_rounded_rect_sdf"
F_NAME = "_create_rounded_rect_surface_optimized"

S, C = (10, 10), (1, 2, 3)


def count_text(name, n, given):
    return f"{name}() takes exactly {n} positional arguments ({given} given)"


BINDING_ERRORS = [
    # function, args, kwargs, message, entries
    (outline, (S, 3, 1.0), {}, count_text(O_NAME, 4, 3), [(OUTLINE, 19)]),
    (outline, (S, 3, 1.0, C, 5), {}, count_text(O_NAME, 4, 5), [(OUTLINE, 19)]),
    (outline, (), {}, count_text(O_NAME, 4, 0), [(OUTLINE, 19)]),
    (filled, (S, 3, C, 4), {}, count_text(F_NAME, 3, 4), [(FILLED, 75)]),
    (filled, (S, 3, C, 4), {"size": (1, 1)}, count_text(F_NAME, 3, 4), [(FILLED, 75)]),
    (outline, (), {"size": S, "radius": 3, "color": C}, count_text(O_NAME, 4, 2), [(OUTLINE, 19)]),
    (filled, (S,), {"color": C}, count_text(F_NAME, 3, 1), [(FILLED, 75)]),
    (
        outline, (S, 3, 1.0, C), {"size": (1, 1)},
        f"{O_NAME}() got multiple values for keyword argument 'size'", [(OUTLINE, 19)],
    ),
    (
        outline, (S, 3, 1.0), {"color": C, "size": (1, 1)},
        f"{O_NAME}() got multiple values for keyword argument 'size'", [(OUTLINE, 19)],
    ),
    (
        outline, (S, 3, 1.0, C), {"colour": C},
        f"{O_NAME}() got an unexpected keyword argument 'colour'", [(OUTLINE, 19)],
    ),
    (
        filled, (S, 3), {"width": 1.0},
        f"{F_NAME}() got an unexpected keyword argument 'width'", [(FILLED, 75)],
    ),
    # radius is converted before size and color are looked at
    (outline, ([1], "3", 1.0, C), {}, "an integer is required", [(OUTLINE, 21)]),
    (filled, ([1], None, C), {}, "an integer is required", [(FILLED, 77)]),
    (outline, (S, 3, "wide", [1]), {}, "must be real number, not str", [(OUTLINE, 21)]),
    (outline, (S, 2**31, 1.0, C), {}, "value too large to convert to int", [(OUTLINE, 21)]),
    # size and color: None or exactly a tuple, and no traceback entry
    (
        outline, ([10, 10], 3, 1.0, C), {},
        "Argument 'size' has incorrect type (expected tuple, got list)", [],
    ),
    (filled, (S, 3, [1, 2, 3]), {}, "Argument 'color' has incorrect type (expected tuple, got list)", []),
]


@pytest.mark.parametrize("function, args, kwargs, message, entries", BINDING_ERRORS)
def test_binding_errors(function, args, kwargs, message, entries):
    with pytest.raises((TypeError, OverflowError)) as info:
        function(*args, **kwargs)
    assert str(info.value) == message
    assert module_entries(info.value) == entries


def test_tuple_subclasses_are_refused_by_their_class_name():
    from collections import namedtuple

    Size = namedtuple("Size", "w h")
    Colour = namedtuple("Colour", "r g b")
    with pytest.raises(TypeError) as info:
        filled(Size(10, 10), 3, C)
    assert str(info.value) == "Argument 'size' has incorrect type (expected tuple, got Size)"
    with pytest.raises(TypeError) as info:
        outline(S, 3, 1.0, Colour(1, 2, 3))
    assert str(info.value) == "Argument 'color' has incorrect type (expected tuple, got Colour)"


@pytest.mark.parametrize(
    "kwargs",
    [
        {"color": C, "width": 2.0, "radius": 3, "size": S},
        {"radius": 3, "size": S, "color": C, "width": 2.0},
    ],
)
def test_keywords_in_any_order_bind_as_positional(kwargs):
    import pygame

    expected = pygame.image.tobytes(outline(S, 3, 2.0, C), "RGBA")
    assert pygame.image.tobytes(outline(**kwargs), "RGBA") == expected
    assert pygame.image.tobytes(outline(S, 3, width=2.0, color=C), "RGBA") == expected


class Name(str):
    """A keyword name that is a str subclass, matched by comparison, not identity."""


class RaisingName(str):
    def __eq__(self, other):
        raise LookupError("comparison refused")

    __hash__ = str.__hash__


def test_keyword_names_that_are_str_subclasses():
    assert filled(**{Name("size"): S, Name("radius"): 2, Name("color"): C}).get_size() == S
    with pytest.raises(TypeError) as info:
        filled(S, **{Name("size"): S, "radius": 2, "color": C})
    assert str(info.value) == f"{F_NAME}() got multiple values for keyword argument 'size'"
    with pytest.raises(LookupError, match="comparison refused"):
        filled(S, 2, **{RaisingName("color"): C})


def vectorcall(function, args, kwnames):
    """Calls through the fast-call protocol directly, which allows any keyword names."""
    api = ctypes.pythonapi
    api.PyObject_Vectorcall.restype = ctypes.py_object
    api.PyObject_Vectorcall.argtypes = [
        ctypes.py_object, ctypes.POINTER(ctypes.py_object), ctypes.c_size_t, ctypes.py_object,
    ]
    array = (ctypes.py_object * len(args))(*args)
    npos = len(args) - len(kwnames)
    return api.PyObject_Vectorcall(function, array, npos, kwnames)


def test_keyword_names_that_are_not_strings():
    with pytest.raises(TypeError) as info:
        vectorcall(filled, (S, 3, C), (7,))
    assert str(info.value) == f"{F_NAME}() keywords must be strings"
    assert module_entries(info.value) == [(FILLED, 75)]
    assert vectorcall(filled, (S, 3, C), ("color",)).get_size() == S


def test_failed_calls_leave_argument_reference_counts_unchanged():
    size, colour, radius = (12, 9), (4, 5, 6, 7), 10**30
    before = [sys.getrefcount(o) for o in (size, colour, radius)]
    for _ in range(200):
        for call in (
            lambda: outline(size, radius, 1.0, colour),
            lambda: filled(size, 3, colour, 4),
            lambda: filled(size, 3, colour=colour, radius=4),
            lambda: outline(None, 3, 1.0, colour),
        ):
            with pytest.raises((TypeError, OverflowError)):
                call()
    assert [sys.getrefcount(o) for o in (size, colour, radius)] == before


def test_a_routine_failure_carries_both_entries():
    with pytest.raises(TypeError) as info:
        filled(None, 3, C)
    assert str(info.value) == "'NoneType' object is not subscriptable"
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 78)]
    with pytest.raises(TypeError) as info:
        outline(S, 3, 1.0, None)
    assert str(info.value) == "object of type 'NoneType' has no len()"
    assert module_entries(info.value) == [(OUTLINE, 19), (OUTLINE, 38)]
