"""draw.shadow against a fine quadrature of the Gaussian over the grown rounded rect: every byte
within 1 of 255 x the integral, blur 0 as draw.rect of the grown rect, the Rect of what changed,
and bad arguments refused before any pixel is written."""
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pygame
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import shadow_reference as ref
from vestra_ui.fast.shapes import draw

WHITE = (255, 255, 255)


def coverage_bytes(size, *args, alpha_surface=True, clip=None, **kwargs):
    """Opaque white drawn by draw.shadow(surface, WHITE, *args) onto a transparent surface (its
    alpha plane) or an opaque black one (its red plane), and the Rect returned."""
    surface = pygame.Surface(size, pygame.SRCALPHA if alpha_surface else 0, 32)
    if clip is not None:
        surface.set_clip(clip)
    got = draw.shadow(surface, WHITE, *args, **kwargs)
    plane = pygame.surfarray.array_alpha(surface) if alpha_surface else pygame.surfarray.array3d(surface)[:, :, 0]
    return plane.astype(np.int64), got


def reference_bytes(size, rect, blur, spread=0.0, radii=(0, 0, 0, 0)):
    return ref.coverage(size, rect, blur, spread, radii) * 255


def assert_within_one(got, want):
    worst = np.abs(got - want).max()
    where = np.unravel_index(np.abs(got - want).argmax(), got.shape)
    assert worst <= 1, f"byte at {where} is {got[where]}, the integral {want[where]:.3f}"


# (size, rect, blur, spread, corner radii): corner radii as draw.rect's four corner arguments.
CASES = [
    ((60, 40), (10, 10, 40, 20), 6, 0, [5] * 4),
    ((60, 40), (10.3, 8.7, 40, 20.5), 1, 2, [(12, 6), 0, 3, 8]),          # fractional, elliptical
    ((60, 40), (10, 10, 40, 20), 3, -3, [4, 10, 0, (20, 2)]),               # shrunk: radii to 0
    ((80, 60), (20, 15, 40, 30), 16, 4, [12] * 4),                          # radius above spread
    ((60, 40), (10, 10, 40, 20), 0.5, 6, [2, 15, 1, 0]),                    # radius below spread
    ((60, 40), (-10, -5, 40, 30), 4, 0, [9] * 4),                           # off the surface's edge
    ((40, 30), (5, 5, 30, 20), 40, 0, [10] * 4),                            # blur past the surface
    ((48, 48), (4, 4, 40, 40), 0.2, 0, [20] * 4),                           # a disc, barely blurred
    ((70, 70), (5, 5, 60, 60), 0.1, 0, [30] * 4),                           # many nodes, each a short band
    ((80, 60), (12.3, 12.6, 56, 36), 8, 0, [15, (15, 7), 16, 3]),          # quadrature panels at their widest
    ((60, 40), (10, 10, 40, 20), 2, 0, [(40, 2), (40, 2), 0, 0]),           # radii fitted to the side
    ((40, 30), (15.5, 12.5, 1, 1), 3, 0, [0] * 4),                          # a pixel's worth
    # Boxes that mirror across their middle column and row, or one of them (the rest mirrored).
    ((41, 31), (5, 5, 31, 21), 3, 0, [12] * 4),                             # odd, notches past the middle
    ((60, 41), (10, 10, 40, 21), 4, 0, [(8, 3), (8, 3), 5, 5]),             # across the column alone
    ((60, 40), (10.5, 10, 39, 20), 3, 1, [6, 0, 6, 0]),                     # across the row alone
]


@pytest.mark.parametrize("alpha_surface", [True, False], ids=["transparent", "opaque"])
@pytest.mark.parametrize("size, rect, blur, spread, radii", CASES)
def test_each_byte_is_the_gaussian_integral(size, rect, blur, spread, radii, alpha_surface):
    got, _ = coverage_bytes(size, rect, blur, spread, 0, *radii, alpha_surface=alpha_surface)
    assert got.max() > 0
    assert_within_one(got, reference_bytes(size, rect, blur, spread, radii))


radius = st.one_of(st.just(0), st.floats(0, 25), st.tuples(st.floats(0, 25), st.floats(0, 25)))


@settings(max_examples=60, deadline=None, derandomize=True)
@given(x=st.floats(-10, 40), y=st.floats(-10, 30), w=st.floats(0.5, 50), h=st.floats(0.5, 40),
       blur=st.one_of(st.floats(0.05, 30), st.sampled_from([0.1, 1, 2, 8])),
       spread=st.one_of(st.just(0.0), st.floats(-6, 6)), radii=st.lists(radius, min_size=4, max_size=4))
def test_any_shadow_is_the_gaussian_integral(x, y, w, h, blur, spread, radii):
    got, _ = coverage_bytes((64, 48), (x, y, w, h), blur, spread, 0, *radii)
    assert_within_one(got, reference_bytes((64, 48), (x, y, w, h), blur, spread, radii))


def test_border_radius_is_the_default_of_every_corner_as_in_draw_rect():
    rect = (10, 8, 40, 24)
    got, _ = coverage_bytes((60, 40), rect, 3, 1, (9, 5), border_top_right_radius=0,
                            border_bottom_left_radius=-1)
    assert_within_one(got, reference_bytes((60, 40), rect, 3, 1, [(9, 5), 0, (9, 5), (9, 5)]))


@pytest.mark.parametrize("clip", [(12, 6, 30, 20), (14, 8, 32, 24)], ids=["one-sided", "centred"])
def test_a_clipped_shadow_is_the_integral_inside_the_clip_and_nothing_outside(clip):
    clip = pygame.Rect(clip)
    got, changed = coverage_bytes((60, 40), (10, 10, 40, 20), 8, 0, 6, clip=clip)
    want = reference_bytes((60, 40), (10, 10, 40, 20), 8, 0, [6] * 4)
    inside = np.zeros(got.shape, bool)
    inside[clip.left:clip.right, clip.top:clip.bottom] = True
    assert_within_one(got[inside], want[inside])
    assert not got[~inside].any()
    assert changed == clip


# (rect, spread, radii) whose grown shape draw.rect draws from exactly representable numbers.
GROWN = [
    ((10, 10, 40, 20), 0, [0] * 4),
    ((10.25, 9.5, 30.5, 20.75), 2.5, [6, (9, 3), 0, 1]),
    ((10, 10, 40, 20), -3.25, [4, 10, 0, (20, 2)]),
]


@pytest.mark.parametrize("blend", ["over", "copy", "premultiplied"])
@pytest.mark.parametrize("rect, spread, radii", GROWN)
def test_blur_zero_is_draw_rect_of_the_grown_shape(rect, spread, radii, blend):
    left, top, right, bottom, rx, ry = ref.grown_box(rect, spread, radii)
    rng = np.random.default_rng(3)
    noise = rng.integers(0, 256, (60, 40, 4), dtype=np.uint8)
    surfaces = []
    for _ in range(2):
        surface = pygame.Surface((60, 40), pygame.SRCALPHA, 32)
        pygame.surfarray.pixels3d(surface)[:] = noise[:, :, :3]
        pygame.surfarray.pixels_alpha(surface)[:] = noise[:, :, 3]
        surfaces.append(surface)
    color = (40, 200, 90, 150)
    a = draw.shadow(surfaces[0], color, rect, 0, spread, 0, *radii, blend=blend)
    b = draw.rect(surfaces[1], color, (left, top, right - left, bottom - top), 0, 0,
                  *zip(rx, ry), blend=blend)
    assert a == b
    assert pygame.image.tobytes(surfaces[0], "RGBA") == pygame.image.tobytes(surfaces[1], "RGBA")


@pytest.mark.parametrize("color, clip", [(WHITE, None), ((9, 9, 9, 3), None), (WHITE, (20, 3, 15, 40))])
def test_the_rect_returned_bounds_exactly_the_pixels_changed(color, clip):
    surface = pygame.Surface((70, 50), pygame.SRCALPHA, 32)
    if clip is not None:
        surface.set_clip(clip)
    got = draw.shadow(surface, color, (12.5, 10, 40, 25), 7, 1.5, 8)
    changed = np.argwhere(pygame.surfarray.array_alpha(surface) != 0)
    (x0, y0), (x1, y1) = changed.min(axis=0), changed.max(axis=0) + 1
    assert got == pygame.Rect(x0, y0, x1 - x0, y1 - y0)


@pytest.mark.parametrize("rect, blur, spread", [
    ((10.7, 5.2, 0, 20), 4, 0),        # no width
    ((10.7, 5.2, 20, 20), 4, -10),     # shrunk to nothing
    ((200, 300, 20, 20), 4, 0),        # far off the surface
    ((-5.5, 5, 20, 20), 1e300, 0),     # blurred to nothing
])
def test_nothing_drawn_returns_the_rect_corner_and_writes_nothing(rect, blur, spread):
    surface = pygame.Surface((40, 30), pygame.SRCALPHA, 32)
    got = draw.shadow(surface, WHITE, rect, blur, spread, 5)
    assert got == pygame.Rect(int(rect[0]), int(rect[1]), 0, 0)
    assert not pygame.surfarray.array_alpha(surface).any()


@pytest.mark.parametrize("args, kwargs, error, name", [
    ((float("nan"),), {}, ValueError, "blur_radius"),
    ((float("inf"),), {}, ValueError, "blur_radius"),
    ((-0.5,), {}, ValueError, "blur_radius"),
    (("4",), {}, TypeError, "blur_radius"),
    ((), {}, TypeError, "blur_radius"),
    ((4, float("nan")), {}, ValueError, "spread"),
    ((4, float("-inf")), {}, ValueError, "spread"),
    ((4, None), {}, TypeError, "spread"),
    ((4,), {"blend": "add"}, ValueError, "blend"),
    ((4,), {"blend": 1}, TypeError, "blend"),
    ((4, 0, float("nan")), {}, ValueError, "border_radius"),
    ((4,), {"border_top_left_radius": (1, 2, 3)}, TypeError, "border_top_left_radius"),
])
def test_bad_arguments_are_refused_with_no_pixel_written(args, kwargs, error, name):
    surface = pygame.Surface((40, 30), pygame.SRCALPHA, 32)
    surface.fill((1, 2, 3, 4))
    before = pygame.image.tobytes(surface, "RGBA")
    with pytest.raises(error, match=name):
        draw.shadow(surface, WHITE, (5, 5, 20, 15), *args, **kwargs)
    assert pygame.image.tobytes(surface, "RGBA") == before


@pytest.mark.parametrize("blend", ["over", "copy", "premultiplied"])
def test_blend_modes_paint_the_coverage_and_repeat_to_the_byte(blend):
    rng = np.random.default_rng(7)
    noise = rng.integers(0, 256, (64, 48, 3), dtype=np.uint8)
    color = (250, 20, 120, 255)

    def painted():
        surface = pygame.Surface((64, 48), 0, 32)
        pygame.surfarray.blit_array(surface, noise)
        draw.shadow(surface, color, (8.5, 6, 44, 30), 6, 1, 7, blend=blend)
        return pygame.surfarray.array3d(surface).astype(np.int64)

    first = painted()
    assert np.array_equal(first, painted())
    cover, _ = coverage_bytes((64, 48), (8.5, 6, 44, 30), 6, 1, 7)
    full, none = cover == 255, cover == 0
    assert full.any() and none.any()
    # Fully covered pixels take the opaque colour; uncovered ones are left as they were.
    assert (first[full] == color[:3]).all()
    assert (first[none] == noise[none]).all()
    # Between, each channel lies between the pixel's old value and the colour's.
    partly = ~full & ~none
    low = np.minimum(noise[partly], color[:3]) - 1
    high = np.maximum(noise[partly], color[:3]) + 1
    assert ((first[partly] >= low) & (first[partly] <= high)).all()


def test_threads_painting_shadows_get_the_bytes_of_one_thread():
    # Large enough that the pixels are written with the interpreter lock released.
    calls = [((300, 200), (20.5 + k, 15, 250 - 3 * k, 160), 6 + 5 * k, k - 1.5, (4 * k, 12)) for k in range(4)]

    def painted(size, rect, blur, spread, radius):
        surface = pygame.Surface(size, pygame.SRCALPHA, 32)
        for _ in range(3):
            draw.shadow(surface, (20, 40, 60, 100), rect, blur, spread, radius)
        return pygame.image.tobytes(surface, "RGBA")

    alone = [painted(*c) for c in calls]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda c: painted(*c), calls * 3))
    assert together == alone * 3
