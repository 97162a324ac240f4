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

from pygame.color import Color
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

# A gradient stop list: colours spread evenly, or (offset, colour) pairs in order of offset.
StopsLike: TypeAlias = Sequence[ColorLike | int | tuple[float, ColorLike | int]]

class LinearGradient:
    """A paint whose colour varies along the line from `start` to `end`, in the surface's pixel
    coordinates, accepted wherever a draw function takes a colour.

    `stops` is a sequence of colours, spread evenly from `start` (offset 0) to `end` (offset 1),
    or of (offset, colour) pairs in increasing order of offset (two may share an offset: a hard
    stop, the later holding from it on). Each pixel takes the colour at its centre projected
    onto the line. Colours are interpolated premultiplied, as CSS does, so a fade to transparent
    does not darken; beyond the first and last stops their colours hold, and `start == end`
    paints the last stop's colour. With `blend="premultiplied"` the stops' colours are taken as
    premultiplied. Immutable. Raises ValueError for an empty stop list, offsets out of order or
    a non-finite point, TypeError for stops of mixed forms.
    """

    def __init__(self, start: PointLike, end: PointLike, stops: StopsLike) -> None: ...
    @property
    def start(self) -> tuple[float, float]: ...
    @property
    def end(self) -> tuple[float, float]: ...
    @property
    def stops(self) -> tuple[tuple[float, Color | int], ...]: ...

class RadialGradient:
    """A paint whose colour varies with the distance from `center`: offset 0 at the centre, 1 at
    `radius` (0 paints the last stop's colour). `stops`, the interpolation and the ends are as
    `LinearGradient`'s; a negative radius is a ValueError.
    """

    def __init__(self, center: PointLike, radius: float, stops: StopsLike) -> None: ...
    @property
    def center(self) -> tuple[float, float]: ...
    @property
    def radius(self) -> float: ...
    @property
    def stops(self) -> tuple[tuple[float, Color | int], ...]: ...

# What a shape is painted in: a colour, an int mapped in the surface's format, or a gradient.
Paint: TypeAlias = ColorLike | int | LinearGradient | RadialGradient

def rect(
    surface: Surface,
    color: Paint,
    rect: RectLike,
    width: float = 0,
    border_radius: RadiusLike = 0,
    border_top_left_radius: RadiusLike = -1,
    border_top_right_radius: RadiusLike = -1,
    border_bottom_left_radius: RadiusLike = -1,
    border_bottom_right_radius: RadiusLike = -1,
    *,
    blend: BlendMode = "over",
    border_color: Paint | None = None,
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

    `color` may be a `LinearGradient` or `RadialGradient` in place of a colour. `border_color`
    (keyword-only; a colour or gradient) with a `width` above 0 makes `color` fill the whole
    shape and paints a border of `width` inside its edge in `border_color`, in one pass: each
    pixel is blended once with the border over the ring's coverage and the fill over the inner
    shape's, so there is no halo under the border's edge and no seam where the two meet,
    translucent colours included. A width too large for an inner shape paints it all border.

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
    color: Paint,
    center: PointLike,
    radius: float,
    width: float = 0,
    draw_top_right: bool | None = None,
    draw_top_left: bool | None = None,
    draw_bottom_left: bool | None = None,
    draw_bottom_right: bool | None = None,
    *,
    blend: BlendMode = "over",
    border_color: Paint | None = None,
) -> Rect:
    """Draw an anti-aliased circle onto `surface`, as `pygame.draw.circle`.

    The disc covers [cx - radius, cx + radius] on each axis, so a whole centre gives a disc
    2 * radius pixels across; `center`, `radius` and `width` may be fractional. `width` 0 (or
    `radius` or more) fills; a width above 0 draws a ring of that width inside the circle; a
    negative width or a radius of 0 or less draws nothing. When any `draw_*` flag is true only
    those quarters are drawn. Each pixel is covered by its exact area, blended as `rect` blends;
    `border_color` and gradients are as `rect`'s.

    Returns the Rect of the changed pixels, clipped, or `Rect(center, (0, 0))` (truncated)
    when nothing is drawn.
    """

def ellipse(
    surface: Surface,
    color: Paint,
    rect: RectLike,
    width: float = 0,
    *,
    blend: BlendMode = "over",
    border_color: Paint | None = None,
) -> Rect:
    """Draw an anti-aliased ellipse inscribed in `rect` onto `surface`, as `pygame.draw.ellipse`.

    `width` 0 fills; a width above 0 draws the ellipse less the one inscribed in `rect` inset by
    `width` (a width that leaves no inset rect fills); a negative width draws nothing. Each
    pixel is covered by its exact area, blended as `rect` blends; `border_color` and gradients
    are as `rect`'s.

    Returns the Rect of the changed pixels, clipped, or `Rect(x, y, 0, 0)` at the rect's corner
    when nothing is drawn.
    """

def line(
    surface: Surface,
    color: Paint,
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
    color: Paint,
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
    color: Paint,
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
    color: Paint,
    closed: object,
    points: Sequence[PointLike],
    blend: object = 1,
    *,
    blend_mode: BlendMode = "over",
) -> Rect:
    """`lines` 1 wide with the installed pygame's `aalines` parameters (see `aaline`)."""

def polygon(
    surface: Surface,
    color: Paint,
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
    color: Paint,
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
