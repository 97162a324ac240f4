"""Normalise what pygame code passes for sizes, radii, stroke widths and colours.

The native functions take exact tuples and machine numbers and check little beyond that;
these helpers turn the forms pygame users write (lists, `pygame.Color`, a `Rect`'s size,
floats, colour names) into those tuples, and refuse the rest with a message that names the
argument.
"""

from __future__ import annotations

import itertools
import math
from collections.abc import Iterable
from numbers import Integral, Real

import pygame

# The native side converts sizes and radii to 32-bit signed integers.
INT32_MAX = 2**31 - 1

# pygame-ce also has FRect; pygame has only Rect.
_RECT_TYPES = (pygame.Rect, getattr(pygame, "FRect", pygame.Rect))

SizeLike = Iterable[float]
ColorLike = pygame.Color | str | Iterable[int]


def _type_name(value: object) -> str:
    return type(value).__name__


def _items(name: str, value: object, expected: str, most: int) -> tuple[object, ...]:
    if isinstance(value, (str, bytes)) or not isinstance(value, Iterable):
        raise TypeError(f"{name} must be {expected}, got {_type_name(value)}")
    # One item past the most that is ever right is enough to refuse, so an endless iterable is
    # never read to the end.
    return tuple(itertools.islice(value, most + 1))


def _count(items: tuple[object, ...], most: int) -> str:
    return f"more than {most}" if len(items) > most else str(len(items))


def _real(name: str, value: object) -> float | int:
    # bool is an int to Python but never a size, radius or width anyone meant.
    if isinstance(value, bool) or not isinstance(value, Real):
        raise TypeError(f"{name} must be a number, got {_type_name(value)}")
    return int(value) if isinstance(value, Integral) else float(value)


def size_pair(size: object) -> tuple[int, int]:
    """(width, height) as two ints; floats truncate toward zero, as in `pygame.Surface`."""
    if isinstance(size, _RECT_TYPES):
        size = size.size
    items = _items("size", size, "a (width, height) pair", 2)
    if len(items) != 2:
        raise ValueError(f"size must have 2 items (width, height), got {_count(items, 2)}")
    pair = []
    for item in items:
        number = _real("size item", item)
        if isinstance(number, float) and not math.isfinite(number) or number < 0 or number > INT32_MAX:
            raise ValueError(f"size items must be finite, from 0 to {INT32_MAX}, got {number!r}")
        pair.append(int(number))
    return pair[0], pair[1]


def corner_radius(radius: object) -> int:
    """A radius as an int; anything past the 32-bit range (infinity too) means fully rounded."""
    number = _real("radius", radius)
    if isinstance(number, float) and math.isnan(number) or number < 0:
        raise ValueError(f"radius must not be negative or NaN, got {number!r}")
    # The native side limits the radius to half the size anyway, so this loses nothing.
    return INT32_MAX if number >= INT32_MAX else int(number)


def stroke_width(width: object) -> float:
    number = _real("width", width)
    # An int past the float range is refused like infinity, not with float()'s OverflowError.
    if isinstance(number, int) and number > 2**1024 or not math.isfinite(number) or number < 0:
        raise ValueError(f"width must be finite and not negative, got {number!r}")
    return float(number)


def rgba(color: object) -> tuple[int, int, int, int]:
    """(red, green, blue, alpha) as four ints from 0 to 255; a 3-channel colour is opaque."""
    if isinstance(color, str):
        try:
            color = pygame.Color(color)
        except ValueError:
            raise ValueError(f"color name {color!r} is not known to pygame") from None
    items = _items("color", color, "a pygame.Color, a colour name or 3 or 4 channel values", 4)
    if len(items) not in (3, 4):
        raise ValueError(f"color must have 3 or 4 channels, got {_count(items, 4)}")
    channels = []
    for item in items:
        if isinstance(item, bool) or not isinstance(item, Integral):
            raise TypeError(f"color channels must be integers, got {_type_name(item)}")
        channel = int(item)
        if not 0 <= channel <= 255:
            raise ValueError(f"color channels must be from 0 to 255, got {channel}")
        channels.append(channel)
    if len(channels) == 3:
        channels.append(255)
    return channels[0], channels[1], channels[2], channels[3]
