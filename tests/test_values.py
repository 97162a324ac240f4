"""The shared native value parsing, through `draw.rect`: every colour and rect form pygame users
write, read as the installed pygame.draw.rect reads it and refused with the exception type it
raises (pygame is the reference, called on the same values), each with our exact message naming
the argument. The colour messages are those `rounded_rect` gives, which reads colours through the
same unit."""
import numbers
import warnings
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import draw, rounded_rect


def outcome(function, color=(255, 255, 255), rect=(1, 1, 2, 2), **keywords):
    """What drawing gives onto a transparent 4x4 surface: the error's type, or the returned Rect
    and the pixels (source-over onto transparent pixels equals pygame's overwrite)."""
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    try:
        drawn = function(surface, color, rect, **keywords)
    except Exception as error:
        return type(error)
    return drawn, pygame.image.tobytes(surface, "RGBA")


def painted(color):
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    draw.rect(surface, color, (0, 0, 4, 4))
    return tuple(surface.get_at((1, 1)))


class Index:
    """A number with __index__ only."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IntOnly:
    def __int__(self):
        return 7


class FloatOnly:
    def __float__(self):
        return 7.0


class Channels:
    """A user-defined sequence (len and indexing) of channels."""

    def __init__(self, *values):
        self.values = values

    def __len__(self):
        return len(self.values)

    def __getitem__(self, index):
        return self.values[index]


class Iterable:
    """Iterable, but no sequence."""

    def __iter__(self):
        return iter((1, 2, 3))


class Raising:
    """A sequence whose `__len__` or `__getitem__` raises."""

    def __init__(self, where):
        self.where = where

    def __len__(self):
        if self.where == "len":
            raise RuntimeError("len failed")
        return 3

    def __getitem__(self, index):
        raise RuntimeError("item failed")


def short_color():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        color = pygame.Color(10, 20, 30, 40)
        color.set_length(3)
    return color


COLOURS = [
    ("Color", pygame.Color(10, 20, 30, 40), (10, 20, 30, 40)),
    ("shortened Color paints all four", short_color(), (10, 20, 30, 40)),
    ("name", "red", (255, 0, 0, 255)),
    ("name with spaces and case", "Dark Green", tuple(pygame.Color("darkgreen"))),
    ("hex text", "#0a141e80", (10, 20, 30, 128)),
    ("3-tuple is opaque", (1, 2, 3), (1, 2, 3, 255)),
    ("4-list", [1, 2, 3, 200], (1, 2, 3, 200)),
    ("sequence class", Channels(9, 8, 7), (9, 8, 7, 255)),
    ("range", range(3, 6), (3, 4, 5, 255)),
    ("bytes", b"\x04\x05\x06", (4, 5, 6, 255)),
    ("bytearray", bytearray([4, 5, 6, 7]), (4, 5, 6, 7)),
    ("memoryview", memoryview(b"\x04\x05\x06"), (4, 5, 6, 255)),
    ("floats truncate toward zero", (1.9, -0.99, 255.99, 127.5), (1, 0, 255, 127)),
    ("Vector3", pygame.Vector3(1.5, 2.5, 254.9), (1, 2, 254, 255)),
    ("bools", (True, False, True), (1, 0, 1, 255)),
    ("__index__ only", (Index(4), Index(5), Index(6)), (4, 5, 6, 255)),
    ("__int__ only", (IntOnly(), 0, 0), (7, 0, 0, 255)),
    ("Fraction and Decimal", (Fraction(7, 2), Decimal("4.9"), 0), (3, 4, 0, 255)),
    ("numpy integers", np.array([250, 0, 3], np.int64), (250, 0, 3, 255)),
    ("numpy floats", np.array([2.5, 0, 3.9], np.float32), (2, 0, 3, 255)),
    ("limits", (0, 255, 0, 255), (0, 255, 0, 255)),
]


@pytest.mark.parametrize("name, color, want", COLOURS, ids=[c[0] for c in COLOURS])
def test_colour_forms(name, color, want):
    assert painted(color) == want
    assert outcome(draw.rect, color) == outcome(pygame.draw.rect, color)
    assert tuple(rounded_rect((4, 4), 0, color).get_at((1, 1))) == want


COLOR_TYPE = "color must be a pygame.Color, a colour name or 3 or 4 channel values, got"
COLOUR_REFUSALS = [
    (None, TypeError, f"{COLOR_TYPE} NoneType"),
    (1.5, TypeError, f"{COLOR_TYPE} float"),
    (np.int64(5), TypeError, f"{COLOR_TYPE} int64"),
    ({0: 1, 1: 2, 2: 3}, TypeError, f"{COLOR_TYPE} dict"),
    ({1, 2, 3}, TypeError, f"{COLOR_TYPE} set"),
    (Iterable(), TypeError, f"{COLOR_TYPE} Iterable"),
    ((1, 2), ValueError, "color must have 3 or 4 channels, got 2"),
    ([1, 2, 3, 4, 5, 6, 7], ValueError, "color must have 3 or 4 channels, got 7"),
    ((), ValueError, "color must have 3 or 4 channels, got 0"),
    (pygame.Vector2(1, 2), ValueError, "color must have 3 or 4 channels, got 2"),
    ((1, "2", 3), ValueError, "color channels must be numbers, got str"),
    ((1, None, 3), ValueError, "color channels must be numbers, got NoneType"),
    ((1, 2, 256), ValueError, "color channels must be from 0 to 255, got 256"),
    ((-1, 2, 3), ValueError, "color channels must be from 0 to 255, got -1"),
    ((1, 2, 3, 10**30), ValueError,
     "color channels must be from 0 to 255, got 1000000000000000000000000000000"),
    ((-1.0, 2, 3), ValueError, "color channels must be from 0 to 255, got -1.0"),
    ((256.0, 2, 3), ValueError, "color channels must be from 0 to 255, got 256.0"),
    ((float("nan"), 2, 3), ValueError, "color channels must be from 0 to 255, got nan"),
    (pygame.Vector3(1, 2, 300), ValueError, "color channels must be from 0 to 255, got 300.0"),
    ((FloatOnly(), 2, 3), ValueError, "color channel of type FloatOnly could not be read as an int"),
    ((1j, 2, 3), ValueError, "color channel of type complex could not be read as an int"),
    ((np.float32("inf"), 2, 3), ValueError,
     "color channel of type float32 could not be read as an int"),
    ("no such colour", ValueError, "color name 'no such colour' is not known to pygame"),
]


@pytest.mark.parametrize("color, error, message", COLOUR_REFUSALS)
def test_colour_refusals_name_the_argument_with_pygames_error(color, error, message):
    assert outcome(pygame.draw.rect, color) is error
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    with pytest.raises(error) as native:
        draw.rect(surface, color, (0, 0, 4, 4))
    assert str(native.value) == message
    # The public functions say the same.
    with pytest.raises(error) as public:
        rounded_rect((4, 4), 0, color)
    assert str(public.value) == message


@pytest.mark.parametrize("where", ["len", "item"])
def test_a_colour_whose_reading_raises_is_a_value_error_caused_by_it(where):
    assert outcome(pygame.draw.rect, Raising(where)) is ValueError
    with pytest.raises(ValueError, match=r"^color \(a Raising\) could not be read as a sequence of channels$") as caught:
        painted(Raising(where))
    assert isinstance(caught.value.__cause__, RuntimeError)
    assert str(caught.value.__cause__) == f"{where} failed"


def test_an_iterator_is_refused_without_being_read():
    source = iter(range(1, 10))
    with pytest.raises(TypeError):
        painted(source)
    assert next(source) == 1


def test_errors_that_must_reach_the_caller_are_not_replaced():
    class Interrupting:
        def __int__(self):
            raise KeyboardInterrupt

    class Exhausting:
        def __len__(self):
            raise MemoryError

        def __getitem__(self, index):
            return 0

    with pytest.raises(KeyboardInterrupt):
        painted((Interrupting(), 0, 0))
    with pytest.raises(MemoryError):
        painted(Exhausting())


def test_a_channel_is_checked_after_the_count():
    # The count is refused first, even with a bad channel in it.
    with pytest.raises(ValueError, match="got 5"):
        painted(("x", 2, 3, 4, 5))


def test_a_colour_list_emptied_while_its_channels_are_read():
    # The items are held by the reader: converting one may run code that changes the list.
    channels = []

    class Emptying:
        def __int__(self):
            channels.clear()
            return 7

    numbers.Integral.register(Emptying)
    channels.extend([1, Emptying(), 3])
    assert painted(channels) == (1, 7, 3, 255)


class HasRect:
    def __init__(self, rect):
        self.rect = rect


class HasRectMethod:
    def rect(self):
        return (1, 1, 2, 2)


class SelfRect:
    """A `rect` property returning its own object: pygame recurses until it crashes."""

    @property
    def rect(self):
        return self


class RaisingRect:
    @property
    def rect(self):
        raise RuntimeError("rect failed")


RECTS = [
    ("Rect", pygame.Rect(1, 1, 2, 2)),
    ("tuple", (1, 1, 2, 2)),
    ("list of floats", [1.0, 1.0, 2.0, 2.0]),
    ("pairs", ((1, 1), (2, 2))),
    ("pairs of lists", [[1, 1], [2, 2]]),
    ("pairs of Vector2", (pygame.Vector2(1, 1), pygame.Vector2(2, 2))),
    ("bytes", b"\x01\x01\x02\x02"),
    ("bools", (True, True, 2, 2)),
    ("__index__ only", (Index(1), Index(1), Index(2), Index(2))),
    ("numpy array", np.array([1, 1, 2, 2])),
    ("numpy float64 numbers", tuple(np.array([1, 1, 2, 2], np.float64))),
    ("numpy integer numbers", tuple(np.array([1, 1, 2, 2], np.uint8))),
    ("tuple of 1 rect", ((1, 1, 2, 2),)),
    ("tuple of 1 tuple of 1 rect", (((1, 1), (2, 2)),)),
    ("rect attribute", HasRect(pygame.Rect(1, 1, 2, 2))),
    ("rect attribute of a rect attribute", HasRect(HasRect((1, 1, 2, 2)))),
    ("tuple of 1 rect attribute", (HasRect([1, 1, 2, 2]),)),
    ("rect method", HasRectMethod()),
]
if hasattr(pygame, "FRect"):
    RECTS.append(("FRect", pygame.FRect(1, 1, 2, 2)))


@pytest.mark.parametrize("name, rect", RECTS, ids=[r[0] for r in RECTS])
def test_rect_forms(name, rect):
    drawn = outcome(draw.rect, rect=rect)
    assert drawn[0] == pygame.Rect(1, 1, 2, 2)
    assert drawn == outcome(pygame.draw.rect, rect=rect)


RECT_TYPE = "rect must be a Rect, an FRect or (x, y, w, h) numbers, got"
RECT_LENGTH = "rect must have 4 items (x, y, w, h) or 2 pairs ((x, y), (w, h)), got"
# Every one a TypeError, as pygame's "rect argument is invalid".
RECT_REFUSALS = [
    (None, f"{RECT_TYPE} NoneType"),
    (5, f"{RECT_TYPE} int"),
    ("abcd", f"{RECT_TYPE} str"),
    ({1, 2, 3, 4}, f"{RECT_TYPE} set"),
    ({0: 1, 1: 1, 2: 2, 3: 2}, f"{RECT_TYPE} dict"),
    (iter((1, 1, 2, 2)), f"{RECT_TYPE} tuple_iterator"),
    ([], f"{RECT_LENGTH} 0"),
    ([1], f"{RECT_LENGTH} 1"),
    ([(1, 1, 2, 2)], f"{RECT_LENGTH} 1"),  # only a tuple of 1 item is unwrapped
    ((1, 2), "rect must be (x, y, w, h) or ((x, y), (w, h)), got an item of type int"),
    ((1, 2, 3), f"{RECT_LENGTH} 3"),
    ([1, 2, 3, 4, 5], f"{RECT_LENGTH} 5"),
    ((1, 2, 3, "4"), "rect item must be a number, got str"),
    ((1, 2, 3, None), "rect item must be a number, got NoneType"),
    ((1, 2, 3, Fraction(1, 2)), "rect item must be a number, got Fraction"),
    ((1, 2, 3, Decimal(4)), "rect item must be a number, got Decimal"),
    ((1, 2, 3, np.float32(4)), "rect item must be a number, got float32"),
    ((1, 2, 3, FloatOnly()), "rect item must be a number, got FloatOnly"),
    ((1, 2, 3, 10**400), f"rect item is too large, got {10**400}"),
    (((1, 2), (3,)), "rect must be (x, y, w, h) or ((x, y), (w, h)), got an item of 1 items"),
    (((1, 2), "ab"), "rect must be (x, y, w, h) or ((x, y), (w, h)), got an item of type str"),
    (HasRect(None), f"{RECT_TYPE} HasRect"),
    (HasRect((1, 2, 3)), f"{RECT_LENGTH} 3"),
]


@pytest.mark.parametrize("rect, message", RECT_REFUSALS)
def test_rect_refusals_name_the_argument_with_pygames_error(rect, message):
    assert outcome(pygame.draw.rect, rect=rect) is TypeError
    if isinstance(rect, type(iter(()))):
        rect = iter((1, 1, 2, 2))  # spent by pygame's call
    with pytest.raises(TypeError) as caught:
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), rect)
    assert str(caught.value) == message


# pygame 2.6 reports the error it drops as unraisable.
@pytest.mark.filterwarnings("ignore::pytest.PytestUnraisableExceptionWarning")
@pytest.mark.parametrize("rect, cause", [
    (RaisingRect(), "rect failed"),
    ((1, 2, 3, Index(None)), "__index__ returned non-int (type NoneType)"),
])
def test_a_rect_whose_reading_raises_is_a_type_error_caused_by_it(rect, cause):
    assert outcome(pygame.draw.rect, rect=rect) is TypeError
    with pytest.raises(TypeError) as caught:
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), rect)
    assert "could not be read" in str(caught.value)
    assert str(caught.value.__cause__) == cause


def test_a_rect_attribute_returning_itself_is_a_type_error():
    # pygame itself overflows its stack on this one: it is not called.
    with pytest.raises(TypeError, match=r"^rect \(a SelfRect\) nests rect attributes or 1-item tuples more than 64 deep$"):
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), SelfRect())
    nested = (1, 1, 2, 2)
    for _ in range(64):
        nested = HasRect(nested)
    assert draw.rect(pygame.Surface((4, 4)), (1, 2, 3), nested) == pygame.Rect(1, 1, 2, 2)
    with pytest.raises(TypeError, match="more than 64 deep"):
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), HasRect(nested))


@pytest.mark.parametrize("rect, message", [
    ((1, float("nan"), 3, 4), "rect item must be finite, got nan"),
    ((1, 2, float("inf"), 4), "rect item must be finite, got inf"),
])
def test_non_finite_rects_are_refused(rect, message):
    # pygame draws nothing at an undefined place for these; they are refused here.
    with pytest.raises(ValueError) as caught:
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), rect)
    assert str(caught.value) == message


# width and the radii: pygame's numbers (as for a rect's), fractions too.
NUMBERS = [
    ("bool", dict(width=True), None, None),
    ("__index__ only", dict(width=Index(1), border_radius=Index(0)), None, None),
    ("str", dict(width="2"), TypeError, "width must be a number, got str"),
    ("Fraction", dict(border_radius=Fraction(1, 2)), TypeError,
     "border_radius must be a number, got Fraction"),
    ("__float__ only", dict(border_top_left_radius=FloatOnly()), TypeError,
     "border_top_left_radius must be a number, got FloatOnly"),
    ("int past the double range", dict(width=10**400), OverflowError, f"width is too large, got {10**400}"),
    ("__index__ raising", dict(width=Index(None)), TypeError, "__index__ returned non-int (type NoneType)"),
]


@pytest.mark.parametrize("name, keywords, error, message", NUMBERS, ids=[n[0] for n in NUMBERS])
def test_widths_and_radii_as_pygame_reads_them(name, keywords, error, message):
    want = outcome(pygame.draw.rect, **keywords)
    got = outcome(draw.rect, **keywords)
    if error is None:
        assert got == want
        return
    assert got is error and want is error
    with pytest.raises(error) as caught:
        draw.rect(pygame.Surface((4, 4)), (1, 2, 3), (1, 1, 2, 2), **keywords)
    assert str(caught.value) == message
