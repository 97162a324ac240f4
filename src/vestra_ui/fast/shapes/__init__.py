"""Anti-aliased rounded rectangles drawn by the native `fast_shapes` module.

`rounded_rect` and `rounded_rect_outline` are the public entry points: they take the sizes
and colours that pygame code passes around and return a new per-pixel-alpha surface.
"""

from __future__ import annotations

import pygame

from . import fast_shapes
from ._arguments import ColorLike, SizeLike, corner_radius, rgba, size_pair, stroke_width

__all__ = ["ColorLike", "SizeLike", "rounded_rect", "rounded_rect_outline"]


def rounded_rect(size: SizeLike, radius: float, color: ColorLike) -> pygame.Surface:
    """Return a new `pygame.SRCALPHA` surface of `size` filled with an anti-aliased rounded rectangle.

    `size` is any (width, height) pair, such as a `Rect`'s size; floats truncate toward zero.
    `radius` is limited to half the width and half the height, so a large one gives a pill.
    `color` is a `pygame.Color`, a colour name or 3 or 4 channel values from 0 to 255; each
    pixel's alpha is the colour's alpha times how much of the pixel the shape covers.

    >>> button = rounded_rect(pygame.Rect(0, 0, 120, 40).size, 8, pygame.Color(40, 120, 220))
    >>> button.get_size(), tuple(button.get_at((60, 20)))
    ((120, 40), (40, 120, 220, 255))
    """
    return fast_shapes._create_rounded_rect_surface_optimized(
        size_pair(size), corner_radius(radius), rgba(color)
    )


def rounded_rect_outline(
    size: SizeLike, radius: float, width: float, color: ColorLike
) -> pygame.Surface:
    """Return a new `pygame.SRCALPHA` surface of `size` with an anti-aliased rounded-rectangle outline.

    The stroke is `width` pixels wide (fractions give fainter lines) and its outer edge runs
    along the surface's border; `radius` is the outer corner radius, limited to half the width
    and height. `size` and `color` are taken as by `rounded_rect`.

    >>> frame = rounded_rect_outline((120, 40), 8, 2.0, [255, 255, 255, 128])
    >>> frame.get_at((60, 20)).a, frame.get_at((60, 1)).a
    (0, 128)
    """
    return fast_shapes._create_outlined_rounded_rect_sdf(
        size_pair(size), corner_radius(radius), stroke_width(width), rgba(color)
    )
