"""Anti-aliased drawing straight onto a pygame surface, called as `pygame.draw` is.

Each function takes the parameters of its `pygame.draw` namesake (names, order, defaults,
keywords) and returns the `Rect` of the pixels it changed, so replacing `pygame.draw` with this
module needs no other change. Unlike pygame's, coordinates, widths and radii may be fractional,
edges are anti-aliased, and the colour's alpha blends the paint onto the surface. Surfaces of 24
and 32 bits per pixel are drawn on (any channel order, with or without per-pixel alpha,
subsurfaces and the display surface included); the interpreter lock is released while the
pixels are written.
"""

from pygame.rect import Rect
from pygame.surface import Surface

from ._arguments import ColorLike, RectLike

def rect(
    surface: Surface,
    color: ColorLike | int,
    rect: RectLike,
    width: float = 0,
    border_radius: float = 0,
    border_top_left_radius: float = -1,
    border_top_right_radius: float = -1,
    border_bottom_left_radius: float = -1,
    border_bottom_right_radius: float = -1,
) -> Rect:
    """Draw an anti-aliased, optionally rounded rectangle onto `surface`, as `pygame.draw.rect`.

    `color` is a colour (`ColorLike`) or an int mapped in the surface's format; its alpha is the
    paint's opacity. `rect` is a Rect or FRect, (x, y, w, h), ((x, y), (w, h)), or an object with
    a `rect`; a rect with no width or height draws nothing. `width` 0 fills; a width above 0 draws
    an outline of that width inside the rect; a negative width draws nothing. `border_radius`
    rounds every corner; a corner radius of 0 or more replaces it for that corner, and -1 keeps
    it. Radii too large for their sides are all scaled by one factor. All of these may be
    fractional: the shape is drawn at its exact sub-pixel place.

    A pixel is the unit square it covers: a rect on whole coordinates has crisp straight edges,
    and only its corners and fractional edges are partially covered. Nothing is written outside
    the surface's clip rect.

    Returns the Rect of the changed pixels, clipped, or `Rect(x, y, 0, 0)` at the rect's corner
    when nothing is drawn. Raises TypeError or ValueError naming the argument (a surface of
    another depth, a non-finite number, a colour of the wrong length), writing nothing.
    """
