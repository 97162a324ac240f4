"""Anti-aliased drawing straight onto a pygame surface, called as `pygame.draw` is.

Each function takes the parameters of its `pygame.draw` namesake (names, order, defaults,
keywords) and returns the `Rect` of the pixels it changed, so replacing `pygame.draw` with this
module needs no other change. Unlike pygame's, coordinates, widths and radii may be fractional,
edges are anti-aliased, and the colour's alpha blends the paint onto the surface. Surfaces of 8
(palette or RGB332), 12, 15, 16, 24 and 32 bits per pixel are drawn on (any channel order, with
or without per-pixel alpha, subsurfaces and the display surface included); channels wider than 8
bits (ARGB2101010) are refused. On 8- to 16-bit surfaces each pixel is blended in 8-bit channels
as `Surface.get_at` reads it and stored as `Surface.map_rgb` stores the result (on a palette, the
nearest entry). The interpreter lock is released while the pixels of a shape of 16384 pixels or
more are written.
"""

from collections.abc import Sequence
from typing import Literal, SupportsFloat, TypeAlias

from pygame.math import Vector2
from pygame.rect import Rect
from pygame.surface import Surface

from ._arguments import ColorLike, RectLike

# A corner radius: one number, or (horizontal, vertical) for an elliptical corner.
RadiusLike: TypeAlias = float | tuple[float, float]
# How the paint meets the pixels: see `rect`.
BlendMode: TypeAlias = Literal["over", "copy", "premultiplied"]
# A point: (x, y), a list or a Vector2.
PointLike: TypeAlias = tuple[float, float] | Sequence[SupportsFloat] | Vector2

def rect(
    surface: Surface,
    color: ColorLike | int,
    rect: RectLike,
    width: float = 0,
    border_radius: RadiusLike = 0,
    border_top_left_radius: RadiusLike = -1,
    border_top_right_radius: RadiusLike = -1,
    border_bottom_left_radius: RadiusLike = -1,
    border_bottom_right_radius: RadiusLike = -1,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw an anti-aliased, optionally rounded rectangle onto `surface`, as `pygame.draw.rect`.

    `color` is a colour (`ColorLike`) or an int mapped in the surface's format; its alpha is the
    paint's opacity. `rect` is a Rect or FRect, (x, y, w, h), ((x, y), (w, h)), or an object with
    a `rect`; a rect with no width or height draws nothing. `width` 0 fills; a width above 0 draws
    an outline of that width inside the rect; a negative width draws nothing. `border_radius`
    rounds every corner; a corner radius of 0 or more replaces it for that corner, and -1 keeps
    it. A radius may also be a pair (horizontal, vertical) for an elliptical corner. Radii too
    large for their sides are all scaled by one factor, as CSS scales them. All of these may be
    fractional: the shape is drawn at its exact sub-pixel place. An outline is the shape less
    the shape inset by `width` (each inset radius reduced by `width`).

    `blend` (keyword-only): "over" blends the colour source-over at its alpha times the coverage;
    "copy" moves every byte of a pixel, alpha included, from its value to the colour's by the
    coverage, so a fully covered pixel becomes the colour exactly and a transparent colour clears
    (as `pygame.draw.rect` overwrites); "premultiplied" takes pixels and colour as premultiplied
    and gives each byte S c + d (1 - A c), rounded once to 8 bits.

    A pixel's coverage is the area of its unit square inside the shape: a rect on whole
    coordinates has crisp straight edges, thin bars and dots get their true area, and two shapes
    sharing an edge add up to full coverage along it. Nothing is written outside the surface's
    clip rect.

    Returns the Rect of the changed pixels, clipped, or `Rect(x, y, 0, 0)` at the rect's corner
    when nothing is drawn. Raises TypeError or ValueError naming the argument (a surface with
    channels wider than 8 bits, a non-finite number, a colour of the wrong length), writing
    nothing.
    """

def circle(
    surface: Surface,
    color: ColorLike | int,
    center: PointLike,
    radius: float,
    width: float = 0,
    draw_top_right: bool | None = None,
    draw_top_left: bool | None = None,
    draw_bottom_left: bool | None = None,
    draw_bottom_right: bool | None = None,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw an anti-aliased circle onto `surface`, as `pygame.draw.circle`.

    The disc covers [cx - radius, cx + radius] on each axis, so a whole centre gives a disc
    2 * radius pixels across; `center`, `radius` and `width` may be fractional. `width` 0 (or
    `radius` or more) fills; a width above 0 draws a ring of that width inside the circle; a
    negative width or a radius of 0 or less draws nothing. When any `draw_*` flag is true only
    those quarters are drawn. Each pixel is covered by its exact area, blended as `rect` blends.

    Returns the Rect of the changed pixels, clipped, or `Rect(center, (0, 0))` (truncated)
    when nothing is drawn.
    """

def ellipse(
    surface: Surface, color: ColorLike | int, rect: RectLike, width: float = 0, *, blend: BlendMode = "over"
) -> Rect:
    """Draw an anti-aliased ellipse inscribed in `rect` onto `surface`, as `pygame.draw.ellipse`.

    `width` 0 fills; a width above 0 draws the ellipse less the one inscribed in `rect` inset by
    `width` (a width that leaves no inset rect fills); a negative width draws nothing. Each
    pixel is covered by its exact area, blended as `rect` blends.

    Returns the Rect of the changed pixels, clipped, or `Rect(x, y, 0, 0)` at the rect's corner
    when nothing is drawn.
    """

def line(
    surface: Surface,
    color: ColorLike | int,
    start_pos: PointLike,
    end_pos: PointLike,
    width: float = 1,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw an anti-aliased straight line onto `surface`, as `pygame.draw.line`.

    The line is the rectangle `width` wide centred on the segment, its ends square at the end
    points; positions and width may be fractional, and a width of 0 or less draws nothing. Each
    pixel is covered by its exact area. Returns the Rect of the changed pixels, or
    `Rect(start_pos, (0, 0))` when nothing is drawn.
    """

def aaline(
    surface: Surface,
    color: ColorLike | int,
    start_pos: PointLike,
    end_pos: PointLike,
    width: float = 1,
    blend: object = 1,
    *,
    blend_mode: BlendMode = "over",
) -> Rect:
    """`line` with the installed pygame's `aaline` parameters: under pygame-ce the fifth is
    `width` (below 1 draws 1 wide), under pygame the fifth is `blend` and the width 1. `blend`
    is pygame's flag, accepted and ignored (every line is blended; it warns as pygame warns);
    the blend mode is `blend_mode`, as `rect`'s `blend`."""

def lines(
    surface: Surface,
    color: ColorLike | int,
    closed: object,
    points: Sequence[PointLike],
    width: float = 1,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw connected anti-aliased lines onto `surface`, as `pygame.draw.lines`.

    Consecutive segments are joined by miters, bevelled where a miter would reach beyond 4
    widths from its joint, with no gap and no pixel counted twice; `closed` joins the last point
    to the first. Needs 2 points or more (ValueError); each a number pair (TypeError).
    """

def aalines(
    surface: Surface,
    color: ColorLike | int,
    closed: object,
    points: Sequence[PointLike],
    blend: object = 1,
    *,
    blend_mode: BlendMode = "over",
) -> Rect:
    """`lines` 1 wide with the installed pygame's `aalines` parameters (see `aaline`)."""

def polygon(
    surface: Surface,
    color: ColorLike | int,
    points: Sequence[PointLike],
    width: float = 0,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw an anti-aliased polygon onto `surface`, as `pygame.draw.polygon`.

    `width` 0 fills by the non-zero rule, each pixel covered by its exact area (clamped at full
    where the polygon overlaps itself); a width above 0 draws its closed outline as `lines`
    does; a negative width draws nothing. Needs 3 points or more (ValueError).
    """

def arc(
    surface: Surface,
    color: ColorLike | int,
    rect: RectLike,
    start_angle: float,
    stop_angle: float,
    width: float = 1,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw an anti-aliased elliptical arc onto `surface`, as `pygame.draw.arc`.

    The part of the ring `ellipse(surface, color, rect, width)` draws, from `start_angle` to
    `stop_angle` in radians: 0 points right and pi/2 up, counter-clockwise as seen;
    `stop_angle` is raised by tau when below `start_angle`, and equal angles draw nothing. The
    ends are cut straight from the outer to the inner ellipse at the same angle; a width that
    leaves no inner ellipse draws a pie.
    """

def shadow(
    surface: Surface,
    color: ColorLike | int,
    rect: RectLike,
    blur_radius: float,
    spread: float = 0,
    border_radius: RadiusLike = 0,
    border_top_left_radius: RadiusLike = -1,
    border_top_right_radius: RadiusLike = -1,
    border_bottom_left_radius: RadiusLike = -1,
    border_bottom_right_radius: RadiusLike = -1,
    *,
    blend: BlendMode = "over",
) -> Rect:
    """Draw a box shadow onto `surface`: the rounded rect of `rect` blurred by a Gaussian.

    The rect and its radii are read and fitted as `rect` reads them, then grown by `spread` on
    every side (negative shrinks); each radius r > 0 grows to r + spread when r >= spread > 0,
    to r + spread * (1 + (r / spread - 1) ** 3) when r < spread, and to max(0, r + spread) for a
    negative spread. The shape is blurred by a Gaussian of standard deviation `blur_radius / 2`:
    each pixel's coverage is the Gaussian's exact integral over the shape, centred on the pixel's
    centre (`blur_radius` 0 draws the shape itself, each pixel covered by its exact area). The
    colour's alpha scales the coverage, blended as `rect` blends (`blend`). Returns the `Rect`
    of the changed pixels, or `Rect(rect.x, rect.y, 0, 0)` when nothing is drawn. A negative or
    non-finite `blur_radius`, or a non-finite `spread`, is a ValueError.
    """
