"""The public drawing functions: each returns a new per-pixel-alpha surface holding one shape.

The package re-exports both (`from vestra_ui.fast.shapes import rounded_rect`). The argument
types are the package's shared aliases (`_arguments.py`).
"""

import pygame

from ._arguments import ColorLike, SizeLike

def rounded_rect(size: SizeLike, radius: float, color: ColorLike) -> pygame.Surface:
    """Draw an anti-aliased filled rounded rectangle into a new `pygame.Surface(size, SRCALPHA)`.

    `size` is a (width, height) pair, a `Vector2`, or a `Rect` (or FRect) whose size is taken;
    floats truncate toward zero, as `pygame.Surface` does. `radius` is 0 or more, truncated
    toward zero and limited to half the width and half the height, so a large value gives fully
    round ends. Every pixel carries the colour's red, green and blue; its alpha is the pixel's
    coverage of the shape times the colour's alpha. The shape's edge lies on the centres of the
    surface's outer pixels.

    Raises TypeError (a value of the wrong kind) or ValueError (a wrong length, a negative or
    non-finite number, a channel outside 0 to 255, an unknown colour name), naming the argument,
    before any drawing.
    """

def rounded_rect_outline(size: SizeLike, radius: float, width: float, color: ColorLike) -> pygame.Surface:
    """Draw an anti-aliased rounded-rectangle outline into a new `pygame.Surface(size, SRCALPHA)`.

    `size`, `radius` (the outer corner radius) and `color` as for `rounded_rect`. `width` is the
    stroke width in pixels, finite and 0 or more; a fraction draws a fainter line. A stroke of half
    the shorter side or more leaves no hole: the result is then exactly `rounded_rect(size,
    radius, color)`.

    Raises TypeError or ValueError naming the argument, before any drawing.
    """
