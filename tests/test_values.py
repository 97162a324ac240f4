"""The shared native value parsing, through `draw.rect`: every colour and rect form pygame users
write, and every refusal with its exact message (the colour messages are those `rounded_rect`
gives, which reads colours through the same unit)."""
import itertools
import numbers

import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import draw, rounded_rect


def painted(color, rect=(0, 0, 4, 4)):
    """The colour of pixel (1, 1) after painting `color` over black, and the alpha drawn."""
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    draw.rect(surface, color, rect)
    return tuple(surface.get_at((1, 1)))


class Channels:
    """A user-defined iterable of channels."""

    def __init__(self, *values):
        self.values = values

    def __iter__(self):
        return iter(self.values)


COLOURS = [
    ("Color", pygame.Color(10, 20, 30, 40), (10, 20, 30, 40)),
    ("name", "red", (255, 0, 0, 255)),
    ("name with spaces and case", "Dark Green", tuple(pygame.Color("darkgreen"))),
    ("3-tuple is opaque", (1, 2, 3), (1, 2, 3, 255)),
    ("4-list", [1, 2, 3, 200], (1, 2, 3, 200)),
    ("iterable", Channels(9, 8, 7), (9, 8, 7, 255)),
    ("generator", (v for v in (5, 6, 7, 8)), (5, 6, 7, 8)),
    ("bytearray", bytearray([4, 5, 6]), (4, 5, 6, 255)),
    ("numpy integers", np.array([250, 0, 3], np.int64), (250, 0, 3, 255)),
    ("limits", (0, 255, 0, 255), (0, 255, 0, 255)),
]


@pytest.mark.parametrize("name, color, want", COLOURS, ids=[c[0] for c in COLOURS])
def test_colour_forms(name, color, want):
    assert painted(color) == want


def endless():
    return itertools.count(1)


COLOUR_REFUSALS = [
    (None, TypeError,
     "color must be a pygame.Color, a colour name or 3 or 4 channel values, got NoneType"),
    (1.5, TypeError,
     "color must be a pygame.Color, a colour name or 3 or 4 channel values, got float"),
    (b"abc", TypeError,
     "color must be a pygame.Color, a colour name or 3 or 4 channel values, got bytes"),
    ((1, 2), ValueError, "color must have 3 or 4 channels, got 2"),
    ([1, 2, 3, 4, 5, 6, 7], ValueError, "color must have 3 or 4 channels, got 7"),
    ((), ValueError, "color must have 3 or 4 channels, got 0"),
    ((1, 2, 3.0), TypeError, "color channels must be integers, got float"),
    ((1, True, 3), TypeError, "color channels must be integers, got bool"),
    ((1, "2", 3), TypeError, "color channels must be integers, got str"),
    ((1, 2, 256), ValueError, "color channels must be from 0 to 255, got 256"),
    ((-1, 2, 3), ValueError, "color channels must be from 0 to 255, got -1"),
    ((1, 2, 3, 10**30), ValueError,
     "color channels must be from 0 to 255, got 1000000000000000000000000000000"),
    ("no such colour", ValueError, "color name 'no such colour' is not known to pygame"),
]


@pytest.mark.parametrize("color, error, message", COLOUR_REFUSALS)
def test_colour_refusals_name_the_argument(color, error, message):
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    with pytest.raises(error) as native:
        draw.rect(surface, color, (0, 0, 4, 4))
    assert str(native.value) == message
    # The public functions say the same.
    with pytest.raises(error) as public:
        rounded_rect((4, 4), 0, color)
    assert str(public.value) == message


def test_an_endless_colour_is_read_no_further_than_five_items():
    source = endless()
    with pytest.raises(ValueError, match=r"^color must have 3 or 4 channels, got more than 4$"):
        painted(source)
    assert next(source) == 6


def test_a_channel_is_checked_after_the_count():
    # The count is refused first, as the Python helper does, even with a bad channel in it.
    with pytest.raises(ValueError, match="got 5"):
        painted((1.5, 2, 3, 4, 5))


class HasRect:
    def __init__(self, rect):
        self.rect = rect


class HasRectMethod:
    def rect(self):
        return (1, 1, 2, 2)


RECTS = [
    ("Rect", pygame.Rect(1, 1, 2, 2)),
    ("tuple", (1, 1, 2, 2)),
    ("list of floats", [1.0, 1.0, 2.0, 2.0]),
    ("pairs", ((1, 1), (2, 2))),
    ("pairs of lists", [[1, 1], [2, 2]]),
    ("numpy numbers", tuple(np.array([1, 1, 2, 2], np.float32))),
    ("numpy array", np.array([1, 1, 2, 2])),
    ("rect attribute", HasRect(pygame.Rect(1, 1, 2, 2))),
    ("rect method", HasRectMethod()),
]
if hasattr(pygame, "FRect"):
    RECTS.append(("FRect", pygame.FRect(1, 1, 2, 2)))


@pytest.mark.parametrize("name, rect", RECTS, ids=[r[0] for r in RECTS])
def test_rect_forms(name, rect):
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    assert draw.rect(surface, (255, 255, 255), rect) == pygame.Rect(1, 1, 2, 2)
    alpha = pygame.surfarray.array_alpha(surface)
    assert alpha.sum() == 4 * 255 and alpha[1:3, 1:3].min() == 255


RECT_REFUSALS = [
    (None, TypeError, "rect must be a Rect, an FRect or (x, y, w, h) numbers, got NoneType"),
    (5, TypeError, "rect must be a Rect, an FRect or (x, y, w, h) numbers, got int"),
    ("abcd", TypeError, "rect must be a Rect, an FRect or (x, y, w, h) numbers, got str"),
    ((1, 2, 3), ValueError,
     "rect must have 4 items (x, y, w, h) or 2 pairs ((x, y), (w, h)), got 3"),
    ((1, 2, 3, "4"), TypeError, "rect item must be a number, got str"),
    ((1, 2, 3, None), TypeError, "rect item must be a number, got NoneType"),
    ((1, float("nan"), 3, 4), ValueError, "rect item must be finite, got nan"),
    ((1, 2, float("inf"), 4), ValueError, "rect item must be finite, got inf"),
    ((1, 2, 3, 10**400), ValueError, "rect item must be finite, got " + str(10**400)),
    (((1, 2), (3,)), TypeError, "rect must be (x, y, w, h) or ((x, y), (w, h)), got a tuple item"),
    (HasRect(None), TypeError, "rect must be a Rect, an FRect or (x, y, w, h) numbers, got HasRect"),
]


@pytest.mark.parametrize("rect, error, message", RECT_REFUSALS)
def test_rect_refusals(rect, error, message):
    surface = pygame.Surface((4, 4), pygame.SRCALPHA)
    with pytest.raises(error) as caught:
        draw.rect(surface, (1, 2, 3), rect)
    assert str(caught.value) == message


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
