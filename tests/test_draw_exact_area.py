"""draw.rect, draw.circle and draw.ellipse against the exact-area model: every coverage byte
within 1 of 255 x the area of its pixel's square inside the shape, the cases where centre
sampling went wrong, and the new shapes' arguments and returned Rects."""
import numpy as np
import pygame
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import draw_reference as ref
from vestra_ui.fast.shapes import draw

WHITE = (255, 255, 255)


def coverage_bytes(call, size=(48, 36)):
    """Opaque white drawn onto black by `call(surface)`: the coverage byte of every pixel."""
    surface = pygame.Surface(size, 0, 32)
    call(surface)
    return pygame.surfarray.array3d(surface)[:, :, 0].astype(np.int64)


def assert_exact(got, cover):
    want = np.floor(cover * 255 + 0.5)
    worst = np.abs(got - want).max()
    assert worst <= 1, f"a byte is {worst} from 255 x its exact area"


quarters = st.integers(-20, 200).map(lambda v: v / 4)
anywhere = st.floats(-5, 50, allow_nan=False)
coordinate = st.one_of(quarters, anywhere, st.integers(-5, 50).map(float))
radius = st.one_of(st.sampled_from([0, 0.5, 1, 2.5, 6, 12, 100]), st.floats(0, 30),
                   st.tuples(st.floats(0, 25), st.floats(0, 25)))


@settings(max_examples=150, deadline=None, derandomize=True)
@given(x=coordinate, y=coordinate, w=st.floats(0.1, 45), h=st.floats(0.1, 32),
       width=st.one_of(st.just(0.0), st.floats(0.25, 3.5), st.floats(3.5, 25)),
       radii=st.lists(st.one_of(st.just(-1), radius), min_size=5, max_size=5))
def test_rect_is_its_exact_area(x, y, w, h, width, radii):
    common = radii[0] if radii[0] != -1 else 0
    rect = (x, y, w, h)
    got = coverage_bytes(lambda s: draw.rect(s, WHITE, rect, width, common, *radii[1:]))
    assert_exact(got, ref.coverage(got.shape, rect, width, common, radii[1:]))


@settings(max_examples=120, deadline=None, derandomize=True)
@given(cx=coordinate, cy=coordinate, r=st.one_of(st.sampled_from([0.3, 0.5, 1, 2.5]), st.floats(0.3, 30)),
       width=st.one_of(st.just(0.0), st.floats(0.2, 6)), quadrants=st.tuples(*[st.booleans()] * 4))
def test_circle_is_its_exact_area(cx, cy, r, width, quadrants):
    got = coverage_bytes(lambda s: draw.circle(s, WHITE, (cx, cy), r, width, *quadrants))
    assert_exact(got, ref.circle_coverage(got.shape, (cx, cy), r, width, quadrants))


@settings(max_examples=120, deadline=None, derandomize=True)
@given(x=coordinate, y=coordinate, w=st.floats(0.2, 45), h=st.floats(0.2, 32),
       width=st.one_of(st.just(0.0), st.floats(0.2, 6), st.floats(6, 30)))
def test_ellipse_is_its_exact_area(x, y, w, h, width):
    got = coverage_bytes(lambda s: draw.ellipse(s, WHITE, (x, y, w, h), width))
    assert_exact(got, ref.ellipse_coverage(got.shape, (x, y, w, h), width))


@pytest.mark.parametrize("call, cover", [
    # A square corner on a pixel centre covers a quarter of it, not a half.
    (lambda s: draw.rect(s, WHITE, (2.5, 2.5, 10, 10)), {(2, 2): 0.25, (2, 5): 0.5, (5, 5): 1.0}),
    # A bar and a dot thinner than a pixel light their area, not a whole pixel.
    (lambda s: draw.rect(s, WHITE, (4.2, 1, 0.3, 6)), {(4, 3): 0.3}),
    (lambda s: draw.rect(s, WHITE, (4.25, 3.25, 0.5, 0.5)), {(4, 3): 0.25}),
    (lambda s: draw.circle(s, WHITE, (6.5, 6.5), 0.25), {(6, 6): np.pi / 16}),
])
def test_cases_centre_sampling_got_wrong(call, cover):
    got = coverage_bytes(call, (16, 16))
    for (i, j), area in cover.items():
        assert abs(got[i, j] - area * 255) <= 1, ((i, j), got[i, j], area * 255)


def test_overlapping_corners_are_the_intersection_of_their_curves():
    got = coverage_bytes(lambda s: draw.rect(s, WHITE, (0, 0, 20, 20), border_top_right_radius=20,
                                             border_bottom_left_radius=20), (24, 24))
    # The lens of two discs of radius 20 whose centres are 20 * sqrt(2) apart.
    lens = 2 * 400 * np.arccos(np.sqrt(2) / 2) - 20 * np.sqrt(2) / 2 * np.sqrt(1600 - 800)
    assert abs(got.sum() / 255 - lens) < 0.5
    assert got[19, 0] == 0 and got[0, 19] == 0  # the corners outside the lens
    assert_exact(got, ref.coverage(got.shape, (0, 0, 20, 20), 0, 0, (-1, 20, 20, -1)))


def test_a_hole_whose_radii_do_not_fit_is_a_lens():
    got = coverage_bytes(lambda s: draw.rect(s, WHITE, (2, 2, 10, 10), 2, border_top_left_radius=10,
                                             border_bottom_right_radius=10), (14, 14))
    assert got[7, 7] == 0 and got[8, 6] == 0 and got[6, 8] == 0  # inside the lens-shaped hole
    assert got[4, 4] > 0 and got[9, 9] > 0  # the ring where the lens narrows to its tips
    assert_exact(got, ref.coverage(got.shape, (2, 2, 10, 10), 2, 0, (10, -1, -1, 10)))


def test_elliptical_corners():
    corners = ((12, 4), (6, 6), (0, 0), (20, 8))
    got = coverage_bytes(lambda s: draw.rect(s, WHITE, (3.5, 2.25, 40, 30), 0, 0, *corners))
    assert_exact(got, ref.coverage(got.shape, (3.5, 2.25, 40, 30), 0, 0, corners))
    # One number and the same pair draw the same corner.
    pair = coverage_bytes(lambda s: draw.rect(s, WHITE, (3, 2, 30, 20), 0, (7, 7)))
    plain = coverage_bytes(lambda s: draw.rect(s, WHITE, (3, 2, 30, 20), 0, 7))
    assert (pair == plain).all()


@pytest.mark.parametrize("x", [0.25, 0.5, 0.7])
def test_shapes_sharing_an_edge_add_up_to_full(x):
    left = coverage_bytes(lambda s: draw.rect(s, WHITE, (2, 1, 5 + x, 8)), (20, 10))
    right = coverage_bytes(lambda s: draw.rect(s, WHITE, (7 + x, 1, 6, 8), 0, 0, 0, 0, 0, 0), (20, 10))
    seam = left[7, 1:9] + right[7, 1:9]
    assert (np.abs(seam - 255) <= 1).all(), seam
    assert abs(left[7, 1] - x * 255) <= 1


def test_a_whole_centre_gives_a_disc_two_radii_across():
    surface = pygame.Surface((30, 30), 0, 32)
    assert draw.circle(surface, WHITE, (15, 15), 5) == pygame.Rect(10, 10, 10, 10)
    assert draw.ellipse(surface, WHITE, (1.5, 2, 7, 3)) == pygame.Rect(1, 2, 8, 3)


def test_quadrant_flags_select_quarters_as_pygame_does():
    full = coverage_bytes(lambda s: draw.circle(s, WHITE, (20, 16), 10))
    parts = [coverage_bytes(lambda s, k=k: draw.circle(s, WHITE, (20, 16), 10, 0, *[i == k for i in range(4)]))
             for k in range(4)]
    assert parts[0][20:30, 6:16].sum() > 0 and parts[0][:20].sum() == 0 and parts[0][:, 16:].sum() == 0
    assert parts[1][10:20, 6:16].sum() > 0 and parts[1][20:].sum() == 0  # top left
    assert parts[2][:20, 16:].sum() > 0 and parts[2][:, :16].sum() == 0  # bottom left
    assert (np.abs(sum(parts) - full) <= 1).all()
    keywords = coverage_bytes(lambda s: draw.circle(s, WHITE, (20, 16), 10, draw_bottom_right=True))
    assert keywords[20:, 16:].sum() > 0 and keywords[:20].sum() == 0


@pytest.mark.parametrize("call, expected", [
    (lambda s: draw.circle(s, WHITE, (7.9, 3.2), 0), pygame.Rect(7, 3, 0, 0)),
    (lambda s: draw.circle(s, WHITE, (7, 3), 4, -1), pygame.Rect(7, 3, 0, 0)),
    (lambda s: draw.ellipse(s, WHITE, (5, 6, 0, 4)), pygame.Rect(5, 6, 0, 0)),
    (lambda s: draw.ellipse(s, (1, 2, 3, 0), (5, 6, 8, 4)), pygame.Rect(5, 6, 0, 0)),
    (lambda s: draw.circle(s, WHITE, (-50, -50), 5), pygame.Rect(-50, -50, 0, 0)),
])
def test_nothing_drawn(call, expected):
    surface = pygame.Surface((16, 16), 0, 32)
    before = surface.get_buffer().raw
    assert call(surface) == expected
    assert surface.get_buffer().raw == before


@pytest.mark.parametrize("call, error, text", [
    (lambda s: draw.circle(s, WHITE, (1,), 3), TypeError, "center"),
    (lambda s: draw.circle(s, WHITE, (1, 2), "3"), TypeError, "radius"),
    (lambda s: draw.circle(s, WHITE, (1, 2), float("nan")), ValueError, "radius"),
    (lambda s: draw.circle(s, WHITE, (1, 2), 3, 0, 1, 2, 3, 4, 5), TypeError, "at most 9"),
    (lambda s: draw.circle(s, WHITE, (1, 2)), TypeError, "radius"),
    (lambda s: draw.ellipse(s, WHITE, (1, 2, 3)), (TypeError, ValueError), "rect"),
    (lambda s: draw.ellipse(s, WHITE, (1, 2, 3, 4), width=float("inf")), ValueError, "width"),
    (lambda s: draw.ellipse(s, WHITE, (1, 2, 3, 4), radius=2), TypeError, "invalid keyword"),
    (lambda s: draw.rect(s, WHITE, (1, 2, 3, 4), 0, (1, 2, 3)), TypeError, "border_radius"),
    (lambda s: draw.circle(s, WHITE, (1, 2), 3, draw_top_left="b"), TypeError, "draw_top_left"),
])
def test_argument_errors_write_nothing(call, error, text):
    surface = pygame.Surface((16, 16), 0, 32)
    before = surface.get_buffer().raw
    with pytest.raises(error, match=text):
        call(surface)
    assert surface.get_buffer().raw == before


def test_arguments_are_read_before_the_surface_format():
    """A conversion that re-initialises the surface: the pixels are written in its new format."""
    surface = pygame.Surface((8, 8), 0, 32)

    class Reinit:
        def __index__(self):
            pygame.Surface.__init__(surface, (8, 8), pygame.SRCALPHA, 32)
            return 6

    draw.rect(surface, (10, 20, 30), (1, 1, Reinit(), 6))
    assert surface.get_flags() & pygame.SRCALPHA
    assert tuple(surface.get_at((3, 3))) == (10, 20, 30, 255)
    assert tuple(surface.get_at((0, 0))) == (0, 0, 0, 0)


@pytest.mark.parametrize("call, cover", [
    (lambda s: draw.rect(s, WHITE, (0.25, 0.5, 4095.5, 5.25), 0, (2000, 2.5)),
     lambda size: ref.coverage(size, (0.25, 0.5, 4095.5, 5.25), 0, (2000, 2.5))),
    (lambda s: draw.ellipse(s, WHITE, (1.5, 0.25, 4093, 6.5), 1.5),
     lambda size: ref.ellipse_coverage(size, (1.5, 0.25, 4093, 6.5), 1.5)),
    (lambda s: draw.rect(s, WHITE, (0, 0, 1, 1)), lambda size: ref.coverage(size, (0, 0, 1, 1))),
])
def test_sizes_from_one_pixel_to_4096_wide(call, cover):
    got = coverage_bytes(call, (4096, 7))
    assert_exact(got, cover(got.shape))


def test_a_shape_larger_than_the_cache_stores_the_same_bytes():
    # Past the last-level cache full runs are stored around the cache; the bytes are the same.
    surface = pygame.Surface((4100, 4100), 0, 32)
    surface.fill((9, 9, 9))
    assert draw.rect(surface, (40, 120, 220), (1.5, 2, 4095, 4090), 0, 24) == pygame.Rect(1, 2, 4096, 4090)
    pixels = pygame.surfarray.pixels2d(surface)
    word = surface.map_rgb((40, 120, 220))
    assert (pixels[2:4096, 30:4060] == word).all()
    assert (pixels[4097:, :] == surface.map_rgb((9, 9, 9))).all()
    edge = pygame.Surface((8, 8), 0, 32)
    edge.fill((9, 9, 9))
    draw.rect(edge, (40, 120, 220), (1.5, 2, 20, 20))
    assert surface.get_at((1, 100)) == edge.get_at((1, 5))
    del pixels
