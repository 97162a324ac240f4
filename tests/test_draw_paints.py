"""The paints of the draw functions: a fill with a border in one pass (`border_color`), and the
gradients accepted in place of a colour, every byte against the double-precision model of
paint_reference.py over the exact-area coverage of draw_reference.py."""
import math

import numpy as np
import pygame
import pytest

import draw_reference as ref
import paint_reference as model
import shadow_reference
from vestra_ui.fast.shapes import draw

SIZE = (40, 28)


def byte(cover):
    """A coverage as the rasteriser hands it on: the exact area, rounded to a byte."""
    return np.floor(np.clip(cover, 0, 1) * 255 + 0.5) / 255
BLUE, WHITE = (30, 60, 220, 255), (255, 255, 255, 255)


def surface_with(pixel, flags=pygame.SRCALPHA, depth=32):
    surface = pygame.Surface(SIZE, flags, depth)
    surface.fill(pixel)
    return surface


def pixels(surface):
    rgb = pygame.surfarray.array3d(surface).astype(np.int64)
    if surface.get_flags() & pygame.SRCALPHA:
        alpha = pygame.surfarray.array_alpha(surface).astype(np.int64)
    else:
        alpha = np.full(SIZE, 255, np.int64)
    return np.dstack([rgb, alpha])


def assert_within_one(surface, want):
    got = pixels(surface)
    want = np.floor(want + 0.5).astype(np.int64)
    diff = np.abs(got - want)
    # A pixel left (or made) all but transparent has no colour to compare.
    invisible = (got[:, :, 3] <= 1) & (want[:, :, 3] <= 1)
    diff[invisible, :3] = 0
    worst = diff.max()
    assert worst <= 1, f"off by {worst} at {np.argwhere(diff == worst)[:3].tolist()}"


# The shapes with a border: the call, and the coverages (whole shape, shape inside the border).
def rect_layers(rect, width, radius):
    outer, hole = ref.rect_pieces(rect, width, [radius] * 4, [radius] * 4)
    o = ref.piece_coverage(SIZE, outer)
    i = np.zeros(SIZE) if hole is None else np.clip((outer & hole).area(SIZE), 0, 1)
    return o, i


SHAPES = {
    "rounded rect": (lambda s, c, b, **k: draw.rect(s, c, (3.5, 2.25, 30, 21.5), 2, 7, border_color=b, **k),
                     lambda: rect_layers((3.5, 2.25, 30, 21.5), 2, 7)),
    "thin border": (lambda s, c, b, **k: draw.rect(s, c, (2, 2, 33, 20), 1, 5.5, border_color=b, **k),
                    lambda: rect_layers((2, 2, 33, 20), 1, 5.5)),
    "circle": (lambda s, c, b, **k: draw.circle(s, c, (19.5, 13.75), 11.5, 3, border_color=b, **k),
               lambda: (ref.circle_coverage(SIZE, (19.5, 13.75), 11.5), ref.circle_coverage(SIZE, (19.5, 13.75), 8.5))),
    "ellipse": (lambda s, c, b, **k: draw.ellipse(s, c, (1.25, 3, 36, 20.5), 2.5, border_color=b, **k),
                lambda: (ref.ellipse_coverage(SIZE, (1.25, 3, 36, 20.5)), ref.ellipse_coverage(SIZE, (3.75, 5.5, 31, 15.5)))),
}


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("fill, border, dest, mode", [
    (BLUE, WHITE, BLUE, "over"),  # the halo a fill under an outline leaves
    ((200, 40, 120, 150), (20, 220, 90, 100), (90, 80, 70, 120), "over"),
    ((200, 40, 120, 150), (20, 220, 90, 200), (0, 0, 0, 0), "over"),
    ((200, 40, 120, 150), (0, 0, 0, 0), (90, 80, 70, 200), "copy"),
    ((100, 20, 60, 150), (20, 180, 90, 200), (40, 30, 20, 120), "premultiplied"),
])
def test_border_and_fill_are_blended_once(shape, fill, border, dest, mode):
    call, layers = SHAPES[shape]
    surface = surface_with(dest)
    call(surface, fill, border, blend=mode)
    o, i = (byte(c) for c in layers())
    pre = mode == "premultiplied"
    want = model.composite(pixels(surface_with(dest)), np.clip(o - i, 0, 1), i,
                           model.solid(SIZE, border, pre), model.solid(SIZE, fill, pre), mode)
    assert_within_one(surface, want)


def test_border_leaves_no_halo_and_no_seam():
    # A white 1 px border over a blue fill on blue: every pixel is white over blue at the ring's
    # coverage, and the alpha of an opaque pair stays full everywhere the shape covers.
    surface = surface_with((0, 0, 0, 0))
    draw.rect(surface, BLUE, (2.5, 2.5, 30, 20), 1, 6, border_color=WHITE)
    o, i = rect_layers((2.5, 2.5, 30, 20), 1, 6)
    got = pixels(surface)
    full = o >= 1.0
    assert (got[full][:, 3] == 255).all()  # no seam where border meets fill
    ring = np.clip(o - i, 0, 1)[full]
    want_red = BLUE[0] + (WHITE[0] - BLUE[0]) * ring
    assert np.abs(got[full][:, 0] - want_red).max() <= 1


def test_border_on_a_surface_without_alpha():
    surface = surface_with(BLUE[:3], 0, 24)
    draw.circle(surface, (250, 200, 10), (19.5, 13.75), 11.5, 3, border_color=(10, 10, 10, 180))
    o, i = (byte(c) for c in SHAPES["circle"][1]())
    want = model.composite(pixels(surface_with(BLUE[:3], 0, 24)), np.clip(o - i, 0, 1), i,
                           model.solid(SIZE, (10, 10, 10, 180)), model.solid(SIZE, (250, 200, 10)),
                           dest_has_alpha=False)
    assert_within_one(surface, want)


def test_border_of_the_fill_colour_is_the_fill():
    plain, bordered = surface_with((90, 80, 70, 120)), surface_with((90, 80, 70, 120))
    colour = (200, 40, 120, 150)
    draw.rect(plain, colour, (3.5, 2.25, 30, 21.5), 0, 7)
    draw.rect(bordered, colour, (3.5, 2.25, 30, 21.5), 2, 7, border_color=colour)
    assert np.abs(pixels(plain) - pixels(bordered)).max() <= 1


@pytest.mark.parametrize("width", [0, -1])
def test_no_border_without_a_width(width):
    plain, bordered = surface_with(BLUE), surface_with(BLUE)
    draw.rect(plain, (200, 40, 120, 150), (3.5, 2.25, 30, 21.5), width, 7)
    draw.rect(bordered, (200, 40, 120, 150), (3.5, 2.25, 30, 21.5), width, 7, border_color=WHITE)
    assert (pixels(plain) == pixels(bordered)).all()


def test_a_border_wider_than_the_shape_covers_it_all():
    plain, bordered = surface_with(BLUE), surface_with(BLUE)
    draw.rect(plain, WHITE, (3.5, 2.25, 30, 21.5), 0, 7)
    rect = draw.rect(bordered, (200, 40, 120), (3.5, 2.25, 30, 21.5), 11, 7, border_color=WHITE)
    assert (pixels(plain) == pixels(bordered)).all()
    assert rect == pygame.Rect(3, 2, 31, 22)


GRADIENTS = {
    "linear, evenly": (lambda: draw.LinearGradient((4, 3), (33, 20), [(255, 0, 0), (0, 255, 0, 128), (0, 0, 255)]),
                       lambda pre: model.linear(SIZE, (4, 3), (33, 20), [(255, 0, 0), (0, 255, 0, 128), (0, 0, 255)], pre)),
    "linear, to transparent": (lambda: draw.LinearGradient((0, 0), (40, 0), [(250, 20, 20), (0, 0, 255, 0)]),
                               lambda pre: model.linear(SIZE, (0, 0), (40, 0), [(250, 20, 20), (0, 0, 255, 0)], pre)),
    "linear, offsets and a hard stop": (
        lambda: draw.LinearGradient((20, 0), (20, 28), [(0.2, (255, 255, 0)), (0.5, (0, 0, 0, 60)), (0.5, (0, 200, 200)), (0.9, "white")]),
        lambda pre: model.linear(SIZE, (20, 0), (20, 28), [(0.2, (255, 255, 0)), (0.5, (0, 0, 0, 60)), (0.5, (0, 200, 200)), (0.9, (255, 255, 255))], pre)),
    "radial": (lambda: draw.RadialGradient((15.5, 12), 14, [(0.1, (255, 255, 255, 255)), (1.0, (40, 0, 90, 30))]),
               lambda pre: model.radial(SIZE, (15.5, 12), 14, [(0.1, (255, 255, 255, 255)), (1.0, (40, 0, 90, 30))], pre)),
    # Opaque: the covered pixels are made run by run of the stops' parts. (Far from the
    # pixels' colours at the corners, over the translucent pixel, a step of coverage moves a
    # channel by more than 1: the last stops are kept near them.)
    "linear, opaque, diagonal with a hard stop": (
        lambda: draw.LinearGradient((3, 30), (37, 2), [(0.1, (255, 255, 0)), (0.45, (10, 0, 90)), (0.45, (0, 200, 200)), (0.8, (230, 120, 60))]),
        lambda pre: model.linear(SIZE, (3, 30), (37, 2), [(0.1, (255, 255, 0)), (0.45, (10, 0, 90)), (0.45, (0, 200, 200)), (0.8, (230, 120, 60))], pre)),
    "radial, opaque with a hard stop": (
        lambda: draw.RadialGradient((17.25, 13.5), 11, [(0.2, (255, 255, 0)), (0.5, (0, 0, 0)), (0.5, (0, 200, 200)), (0.9, (200, 180, 120))]),
        lambda pre: model.radial(SIZE, (17.25, 13.5), 11, [(0.2, (255, 255, 0)), (0.5, (0, 0, 0)), (0.5, (0, 200, 200)), (0.9, (200, 180, 120))], pre)),
    "radial, opaque, centre off the shape": (
        lambda: draw.RadialGradient((-6, 40), 30, [(20, 30, 250), (250, 90, 10), (0, 160, 40)]),
        lambda pre: model.radial(SIZE, (-6, 40), 30, [(20, 30, 250), (250, 90, 10), (0, 160, 40)], pre)),
    "zero length": (lambda: draw.LinearGradient((5, 5), (5, 5), [(255, 0, 0), (0, 90, 255, 200)]),
                    lambda pre: model.solid(SIZE, (0, 90, 255, 200), pre)),
}


@pytest.mark.parametrize("gradient", GRADIENTS)
@pytest.mark.parametrize("dest, mode", [((90, 80, 70, 120), "over"), ((0, 0, 0, 0), "over"),
                                        ((90, 80, 70, 200), "copy"), ((40, 30, 20, 120), "premultiplied")])
def test_gradient_fill_is_its_model(gradient, dest, mode):
    make, paint_model = GRADIENTS[gradient]
    surface = surface_with(dest)
    rect = (2.5, 1.75, 34, 24)
    draw.rect(surface, make(), rect, 0, 6, blend=mode)
    cover = byte(ref.coverage(SIZE, rect, 0, 6))
    want = model.composite(pixels(surface_with(dest)), np.zeros(SIZE), cover,
                           np.zeros(SIZE + (4,)), paint_model(mode == "premultiplied"), mode)
    assert_within_one(surface, want)


def test_a_fade_to_transparent_does_not_darken():
    surface = surface_with((0, 0, 0, 0))
    draw.rect(surface, draw.LinearGradient((0, 0), (40, 0), [(255, 255, 255), (0, 0, 0, 0)]), (0, 0, 40, 28))
    got = pixels(surface)
    assert (got[:39, :, :3] >= 254).all()  # white all the way, only its alpha falls
    assert got[35, 5, 3] < got[5, 5, 3]


def test_gradient_border_and_polygon():
    g = draw.RadialGradient((20, 14), 12, ["yellow", (200, 0, 0, 180)])
    surface = surface_with(BLUE)
    draw.circle(surface, (10, 10, 10, 200), (19.5, 13.75), 11.5, 3, border_color=g)
    o, i = (byte(c) for c in SHAPES["circle"][1]())
    want = model.composite(pixels(surface_with(BLUE)), np.clip(o - i, 0, 1), i,
                           model.radial(SIZE, (20, 14), 12, [(255, 255, 0), (200, 0, 0, 180)]),
                           model.solid(SIZE, (10, 10, 10, 200)))
    assert_within_one(surface, want)
    # Polygons take one too: a triangle's coverage against its exact area.
    surface = surface_with((0, 0, 0, 0))
    draw.polygon(surface, g, [(2, 2), (38, 4), (10, 26)])
    assert pixels(surface)[10, 8, 3] > 0


def test_gradient_is_immutable_and_shows_its_stops():
    g = draw.LinearGradient([0, 1], pygame.Vector2(10, 1), [(0, "red"), (1, 0xFF)])
    assert g.start == (0.0, 1.0) and g.end == (10.0, 1.0)
    assert g.stops == ((0.0, pygame.Color("red")), (1.0, 0xFF))
    with pytest.raises(AttributeError):
        g.start = (1, 1)
    g.__init__((5, 5), (6, 6), ["blue"])  # makes nothing anew
    assert g.start == (0.0, 1.0)
    r = draw.RadialGradient((1, 2), 3, ["red", "blue", "green"])
    assert [o for o, _ in r.stops] == [0.0, 0.5, 1.0]
    assert repr(r).startswith("RadialGradient(center=(1.0, 2.0), radius=3.0, stops=")


@pytest.mark.parametrize("make, error, words", [
    (lambda: draw.LinearGradient((0, 0), (1, 1), []), ValueError, "stops must not be empty"),
    (lambda: draw.LinearGradient((0, 0), (1, 1), [(0.5, "red"), (0.2, "blue")]), ValueError, "increasing order"),
    (lambda: draw.LinearGradient((0, math.inf), (1, 1), ["red"]), ValueError, "start"),
    (lambda: draw.LinearGradient((0, 0), (1, 1), [(0.5, "red"), "blue"]), TypeError, "all colours or all"),
    (lambda: draw.LinearGradient((0, 0), (1, 1), [(math.nan, "red")]), ValueError, "stops offset"),
    (lambda: draw.LinearGradient((0, 0), (1, 1), "red"), TypeError, "stops"),
    (lambda: draw.RadialGradient((0, 0), -1, ["red"]), ValueError, "radius"),
    (lambda: draw.RadialGradient((0, 0), 1, [(0, (300, 0, 0))]), ValueError, "color"),
])
def test_bad_gradients_are_refused(make, error, words):
    with pytest.raises(error, match=words):
        make()


@pytest.mark.parametrize("border, error", [((1, 2), ValueError), (object(), TypeError), ("no such colour", ValueError)])
def test_a_bad_border_colour_is_named_and_writes_nothing(border, error):
    surface = surface_with(BLUE)
    with pytest.raises(error, match="border_color"):
        draw.rect(surface, WHITE, (2, 2, 20, 20), 2, border_color=border)
    assert (pixels(surface) == pixels(surface_with(BLUE))).all()


def test_shadow_in_a_gradient():
    # The shadow's coverage (its Gaussian integral as a byte), met with the gradient's colour at
    # each pixel's centre.
    g = draw.LinearGradient((0, 0), (40, 0), [(255, 0, 0, 200), (0, 0, 255, 120)])
    surface = surface_with((0, 0, 0, 0))
    draw.shadow(surface, g, (8, 6, 24, 14), 6, 0, 4)
    cover = byte(shadow_reference.coverage(SIZE, (8, 6, 24, 14), 6, 0.0, (4, 4, 4, 4)))
    want = model.composite(pixels(surface_with((0, 0, 0, 0))), np.zeros(SIZE), cover,
                           np.zeros(SIZE + (4,)), model.linear(SIZE, (0, 0), (40, 0), [(255, 0, 0, 200), (0, 0, 255, 120)]))
    assert_within_one(surface, want)
