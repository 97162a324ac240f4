"""Conversions of radius, width, size items and colour items to machine numbers."""
import math
import warnings

import pygame
import pytest

from vestra_ui.fast.shapes import fast_shapes

from entries import FILLED, OUTLINE, module_entries

outline = fast_shapes._create_outlined_rounded_rect_sdf
filled = fast_shapes._create_rounded_rect_surface_optimized


def pixels(surface):
    return pygame.image.tobytes(surface, "RGBA")


class IntLike:
    def __init__(self, result):
        self.result = result

    def __int__(self):
        return self.result


class IndexOnly:
    def __index__(self):
        return 3


class MyInt(int):
    pass


class FloatLike:
    def __float__(self):
        return 2.5


@pytest.mark.parametrize(
    "given, same_as",
    [(2.9, 2), (-2.9, -2), (True, 1), (IntLike(4), 4), (MyInt(3), 3), (2**31 - 1, 2**31 - 1)],
)
def test_radius_converts_like_int(given, same_as):
    assert pixels(outline((20, 12), given, 2.0, (9, 8, 7))) == pixels(outline((20, 12), same_as, 2.0, (9, 8, 7)))
    assert pixels(filled((20, 12), given, (9, 8, 7))) == pixels(filled((20, 12), same_as, (9, 8, 7)))


def test_radius_truncation_is_visible():
    assert pixels(filled((20, 12), 2.9, (9, 8, 7))) != pixels(filled((20, 12), 3, (9, 8, 7)))


RADIUS_ERRORS = [
    ("3", TypeError, "an integer is required"),
    (None, TypeError, "an integer is required"),
    (IndexOnly(), TypeError, "an integer is required"),  # __index__ is not consulted
    (IntLike(None), TypeError, "__int__ returned non-int (type NoneType)"),
    (IntLike(2.0), TypeError, "__int__ returned non-int (type float)"),
    (math.nan, ValueError, "cannot convert float NaN to integer"),
    (math.inf, OverflowError, "cannot convert float infinity to integer"),
    (2**31, OverflowError, "value too large to convert to int"),
    (-(2**31) - 1, OverflowError, "value too large to convert to int"),
    (2**64, OverflowError, "Python int too large to convert to C long"),
]


@pytest.mark.parametrize("radius, error, message", RADIUS_ERRORS)
def test_radius_errors(radius, error, message):
    with pytest.raises(error) as info:
        outline((4, 4), radius, 1.0, (1, 2, 3))
    assert str(info.value) == message
    assert module_entries(info.value) == [(OUTLINE, 21)]
    with pytest.raises(error) as info:
        filled((4, 4), radius, (1, 2, 3))
    assert str(info.value) == message
    assert module_entries(info.value) == [(FILLED, 77)]


def test_int_subclass_from_int_warns_then_converts():
    with pytest.warns(DeprecationWarning) as record:
        surface = filled((6, 6), IntLike(MyInt(2)), (1, 2, 3))
    assert str(record[0].message) == (
        "__int__ returned non-int (type MyInt).  The ability to return an instance of a strict "
        "subclass of int is deprecated, and may be removed in a future version of Python."
    )
    assert pixels(surface) == pixels(filled((6, 6), 2, (1, 2, 3)))
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning):
            filled((6, 6), IntLike(MyInt(2)), (1, 2, 3))


@pytest.mark.parametrize("given, same_as", [(3, 3.0), (FloatLike(), 2.5), (IndexOnly(), 3.0), (1e300, math.inf)])
def test_width_converts_to_single_precision(given, same_as):
    assert pixels(outline((16, 12), 4, given, (1, 2, 3))) == pixels(outline((16, 12), 4, same_as, (1, 2, 3)))


def test_width_rounds_to_single_precision():
    # 2.0000001 in double is the single-precision 2.0 after rounding.
    assert pixels(outline((16, 12), 4, 2.00000001, (1, 2, 3))) == pixels(outline((16, 12), 4, 2.0, (1, 2, 3)))


def test_width_errors():
    with pytest.raises(TypeError) as info:
        outline((4, 4), 1, None, (1, 2, 3))
    assert str(info.value) == "must be real number, not NoneType"
    assert module_entries(info.value) == [(OUTLINE, 21)]


CHANNELS = [(255, 255), (12.7, 12), (-0.5, 0), (True, 1), (IntLike(200), 200)]


@pytest.mark.parametrize("given, value", CHANNELS)
def test_channel_values(given, value):
    for surface in (filled((5, 5), 2, (given, 0, 0)), outline((5, 5), 2, 1.0, (0, 0, given))):
        rgb = pygame.surfarray.array3d(surface)
        assert set(rgb[..., 0].ravel()) | set(rgb[..., 2].ravel()) == {0, value}


CHANNEL_ERRORS = [
    (256, OverflowError, "value too large to convert to npy_uint8"),
    (-1, OverflowError, "can't convert negative value to npy_uint8"),
    (-1.5, OverflowError, "can't convert negative value to npy_uint8"),
    (-(2**70), OverflowError, "can't convert negative value to npy_uint8"),
    (2**63, OverflowError, "value too large to convert to npy_uint8"),
    (2**64, OverflowError, "Python int too large to convert to C unsigned long"),
    ("1", TypeError, "an integer is required"),
    (None, TypeError, "an integer is required"),
]


@pytest.mark.parametrize("channel, error, message", CHANNEL_ERRORS)
@pytest.mark.parametrize("index", [0, 1, 2])
def test_channel_errors(index, channel, error, message):
    colour = [1, 2, 3]
    colour[index] = channel
    with pytest.raises(error) as info:
        filled((10, 6), 3, tuple(colour))
    assert str(info.value) == message
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 102 + index)]
    with pytest.raises(error) as info:
        outline((10, 6), 3, 1.0, tuple(colour))
    assert str(info.value) == message
    assert module_entries(info.value) == [(OUTLINE, 19), (OUTLINE, 39 + index)]


@pytest.mark.parametrize("size", [(10.9, 6.2), ("10", "6"), (MyInt(10), 6), (10, 6, "ignored")])
def test_size_items_pass_through_int(size):
    assert filled(size, 3, (1, 2, 3)).get_size() == (10, 6)
    assert outline(size, 3, 1.0, (1, 2, 3)).get_size() == (10, 6)


@pytest.mark.parametrize(
    "size, index, error, message",
    [
        (("x", 6), 0, ValueError, "invalid literal for int() with base 10: 'x'"),
        ((10, None), 1, TypeError, "int() argument must be a string, a bytes-like object or a real number, not 'NoneType'"),
        ((2**31, 6), 0, OverflowError, "value too large to convert to int"),
        ((10,), 1, IndexError, "tuple index out of range"),
        ((), 0, IndexError, "tuple index out of range"),
    ],
)
def test_size_item_errors(size, index, error, message):
    with pytest.raises(error) as info:
        filled(size, 3, (1, 2, 3))
    assert str(info.value) == message
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 78 + index)]
    with pytest.raises(error) as info:
        outline(size, 3, 1.0, (1, 2, 3))
    assert str(info.value) == message
    assert module_entries(info.value) == [(OUTLINE, 19), (OUTLINE, 22 + index)]


@pytest.mark.parametrize(
    "colour, error, message",
    [
        ((1, 2, 3, "128"), TypeError, "an integer is required"),
        ((1, 2, 3, 2**31), OverflowError, "value too large to convert to int"),
    ],
)
def test_alpha_item_errors(colour, error, message):
    with pytest.raises(error) as info:
        filled((10, 6), 3, colour)
    assert str(info.value) == message
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 90)]
    with pytest.raises(error) as info:
        outline((10, 6), 3, 1.0, colour)
    assert str(info.value) == message
    assert module_entries(info.value) == [(OUTLINE, 19), (OUTLINE, 38)]


@pytest.mark.parametrize("colour, line", [((1,), 103), ((1, 2), 104), ((), 102)])
def test_short_colours_fail_at_the_missing_channel(colour, line):
    with pytest.raises(IndexError) as info:
        filled((10, 6), 3, colour)
    assert str(info.value) == "tuple index out of range"
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, line)]
    with pytest.raises(IndexError) as info:
        outline((10, 6), 3, 1.0, colour)
    assert module_entries(info.value) == [(OUTLINE, 19), (OUTLINE, line - 63)]
