"""`draw.rect`'s pixels against the double-precision model (each byte within 1), exact cases, and
that nothing is written outside the clip rectangle or a subsurface, in every 32- and 24-bit pixel
format SDL knows."""
import numpy as np
import pygame
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import draw_reference as ref
from vestra_ui.fast.shapes import draw

# depth, masks and whether the format has per-pixel alpha
FORMATS = {
    "XRGB8888": (32, (0xFF0000, 0xFF00, 0xFF, 0), False),
    "XBGR8888": (32, (0xFF, 0xFF00, 0xFF0000, 0), False),
    "RGBX8888": (32, (0xFF000000, 0xFF0000, 0xFF00, 0), False),
    "BGRX8888": (32, (0xFF00, 0xFF0000, 0xFF000000, 0), False),
    "ARGB8888": (32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000), True),
    "ABGR8888": (32, (0xFF, 0xFF00, 0xFF0000, 0xFF000000), True),
    "RGBA8888": (32, (0xFF000000, 0xFF0000, 0xFF00, 0xFF), True),
    "BGRA8888": (32, (0xFF00, 0xFF0000, 0xFF000000, 0xFF), True),
    "RGB24": (24, (0xFF0000, 0xFF00, 0xFF, 0), False),
    "BGR24": (24, (0xFF, 0xFF00, 0xFF0000, 0), False),
}


def make_surface(name, size, seed=None):
    depth, masks, alpha = FORMATS[name]
    surface = pygame.Surface(size, pygame.SRCALPHA if alpha else 0, depth, masks)
    assert surface.get_masks() == masks
    if seed is not None:
        raw = np.random.default_rng(seed).integers(0, 256, surface.get_pitch() * size[1], np.uint8)
        write_raw(surface, raw.tobytes())
    return surface


def raw_bytes(surface):
    return surface.get_buffer().raw


def write_raw(surface, data):
    surface.get_buffer().write(data)


def channels(surface):
    rgb = pygame.surfarray.array3d(surface).astype(np.int64)
    alpha = pygame.surfarray.array_alpha(surface).astype(np.int64) if surface.get_flags() & pygame.SRCALPHA else None
    return rgb, alpha


def assert_near_model(surface, before, color, rect, width=0, border_radius=0, corners=(-1,) * 4,
                      clip=None):
    """Every byte within 1 of the model. Onto translucent pixels source-over divides by the
    blended alpha, so one step of that alpha (the single-precision rounding of c8) moves a
    channel by more than 1: there each pixel must be within 1 of the model at a, a - 1 or a + 1."""
    got_rgb, got_alpha = channels(surface)
    translucent = before[1] is not None and ((before[1] > 0) & (before[1] < 255)).any()
    worst = None
    for step in (0, -1, 1) if translucent else (0,):
        want_rgb, want_alpha = ref.expected(*before, color, rect, width, border_radius, corners,
                                            clip, alpha_step=step)
        off = np.abs(got_rgb - want_rgb).max(axis=2)
        if got_alpha is not None:
            off = np.maximum(off, np.abs(got_alpha - want_alpha))
        worst = off if worst is None else np.minimum(worst, off)
    assert worst.max() <= 1, f"a byte is {worst.max()} from the model"


SHAPES = [
    # rect, width, border_radius, corners
    ((3, 2, 20, 12), 0, 0, (-1,) * 4),
    ((2.25, 1.5, 19.5, 12.75), 0, 5, (-1,) * 4),
    ((1.6, 2.3, 22, 11), 2.5, 4.5, (-1,) * 4),
    ((-4, -3, 30, 20), 3, 0, (0, 12, 3.5, 30)),
    ((4.5, 1, 15, 13), 1, 100, (-1,) * 4),
    ((0.1, 0.1, 23.8, 14.8), 0.75, 7, (-1, 0, -1, 2)),
]


@pytest.mark.parametrize("name", FORMATS)
def test_every_format_matches_the_model(name):
    for k, (rect, width, radius, corners) in enumerate(SHAPES):
        for color in [(250, 120, 30), (20, 200, 90, 128), (255, 255, 255, 7)]:
            surface = make_surface(name, (26, 17), seed=k)
            before = channels(surface)
            draw.rect(surface, color, rect, width, radius, *corners)
            assert_near_model(surface, before, color, rect, width, radius, corners)


finite = st.floats(-8, 60, allow_nan=False).map(lambda v: round(v * 4) / 4)


@settings(max_examples=60, deadline=None, derandomize=True)
@given(x=finite, y=finite, w=st.floats(0.25, 70), h=st.floats(0.25, 50),
       width=st.one_of(st.just(0.0), st.floats(0.1, 20)),
       radii=st.lists(st.floats(-2, 40), min_size=5, max_size=5),
       alpha=st.integers(1, 255), name=st.sampled_from(["XRGB8888", "ARGB8888", "RGB24"]))
def test_random_shapes_within_one_of_the_model(x, y, w, h, width, radii, alpha, name):
    # Opaque destinations: a blend there is within 1 whenever the alpha is.
    surface = make_surface(name, (48, 36), seed=3)
    if surface.get_flags() & pygame.SRCALPHA:
        pygame.surfarray.pixels_alpha(surface)[:] = 255
    before = channels(surface)
    color = (200, 40, 120, alpha)
    rect = (x, y, w, h)
    draw.rect(surface, color, rect, width, radii[0], *radii[1:])
    assert_near_model(surface, before, color, rect, width, radii[0], tuple(radii[1:]))


def test_integer_rect_has_exactly_the_colour_inside_and_crisp_edges():
    surface = make_surface("XRGB8888", (20, 14), seed=1)
    before = raw_bytes(surface)
    assert draw.rect(surface, (10, 200, 30), (3, 2, 12, 9)) == pygame.Rect(3, 2, 12, 9)
    rgb, _ = channels(surface)
    assert (rgb[3:15, 2:11] == (10, 200, 30)).all()
    outside = np.ones((20, 14), bool)
    outside[3:15, 2:11] = False
    rgb_before = np.frombuffer(before, np.uint8).reshape(14, -1)[:, :80].reshape(14, 20, 4)
    assert (rgb[outside] == rgb_before.transpose(1, 0, 2)[outside][:, [2, 1, 0]]).all()


def test_integer_outline_straight_edges_are_full():
    surface = make_surface("ARGB8888", (20, 14))
    draw.rect(surface, (255, 0, 0, 255), (2, 2, 16, 10), 2, 4)
    alpha = pygame.surfarray.array_alpha(surface)
    # Straight runs of the stroke are fully covered; the hole is empty.
    assert (alpha[7:13, 2:4] == 255).all() and (alpha[2:4, 7:8] == 255).all()
    assert (alpha[6:14, 4:10] == 0).all()  # the hole, away from its rounded corners


def test_full_alpha_writes_exactly_the_colour_and_zero_alpha_nothing():
    surface = make_surface("ARGB8888", (12, 12), seed=2)
    before = raw_bytes(surface)
    assert draw.rect(surface, (1, 2, 3, 0), (0, 0, 12, 12)) == pygame.Rect(0, 0, 0, 0)
    assert raw_bytes(surface) == before
    draw.rect(surface, (1, 2, 3, 255), (1, 1, 10, 10))
    assert all(surface.get_at((x, y)) == (1, 2, 3, 255) for x in range(1, 11) for y in range(1, 11))


def test_translucent_paint_over_transparent_keeps_its_colour():
    surface = make_surface("ARGB8888", (30, 20))
    surface.fill((0, 0, 0, 0))
    before = channels(surface)
    color = (200, 100, 50, 128)
    draw.rect(surface, color, (2.3, 1.7, 25, 15), 0, 6)
    rgb, alpha = channels(surface)
    written = alpha > 0
    assert written.sum() > 300
    assert (rgb[written] == color[:3]).all(), "dark fringes"
    assert_near_model(surface, before, color, (2.3, 1.7, 25, 15), 0, 6)


def test_translucent_over_translucent_is_source_over():
    surface = make_surface("RGBA8888", (10, 10))
    surface.fill((0, 0, 255, 100))
    draw.rect(surface, (255, 0, 0, 128), (0, 0, 10, 10))
    # k = 100 * 127 = 12700, T = 128 * 255 + 12700 = 45340
    assert tuple(surface.get_at((5, 5))) == (
        (255 * 128 * 255 + 22670) // 45340, 0, (255 * 12700 + 22670) // 45340, (45340 + 127) // 255)


def test_per_corner_radii():
    surface = make_surface("ARGB8888", (40, 30))
    draw.rect(surface, (255, 255, 255), (0, 0, 40, 30), border_top_left_radius=0,
              border_top_right_radius=12, border_bottom_left_radius=4, border_bottom_right_radius=-1)
    alpha = pygame.surfarray.array_alpha(surface)
    assert alpha[0, 0] == 255 and alpha[39, 29] == 255  # square corners (bottom right: radius 0)
    assert alpha[39, 0] == 0 and alpha[36, 1] == 0 and alpha[0, 29] < 255
    assert_near_model(surface, (np.zeros((40, 30, 3), np.int64), np.zeros((40, 30), np.int64)),
                      (255, 255, 255), (0, 0, 40, 30), 0, 0, (0, 12, 4, -1))


def test_radii_too_large_are_scaled_by_one_factor():
    # w = 40: tl + tr = 200 gives f = 0.2 on every corner, as radii (20, 20, 0, 0) are.
    scaled, plain = make_surface("XRGB8888", (44, 24)), make_surface("XRGB8888", (44, 24))
    draw.rect(scaled, (255, 255, 255), (2, 2, 40, 20), 0, -1, 100, 100, 0, 0)
    draw.rect(plain, (255, 255, 255), (2, 2, 40, 20), 0, -1, 20, 20, 0, 0)
    assert raw_bytes(scaled) == raw_bytes(plain)
    huge, pill = make_surface("XRGB8888", (44, 24)), make_surface("XRGB8888", (44, 24))
    draw.rect(huge, (255, 255, 255), (2, 2, 40, 20), 0, 10**6)
    draw.rect(pill, (255, 255, 255), (2, 2, 40, 20), 0, 10)
    assert raw_bytes(huge) == raw_bytes(pill)


def test_an_unused_byte_of_written_pixels_becomes_zero():
    surface = make_surface("XRGB8888", (8, 4))
    write_raw(surface, b"\xff" * (surface.get_pitch() * 4))
    draw.rect(surface, (1, 2, 3, 128), (0, 0, 4, 4))
    data = np.frombuffer(raw_bytes(surface), np.uint8).reshape(4, -1)[:, :32].reshape(4, 8, 4)
    assert (data[:, :4, 3] == 0).all() and (data[:, 4:, 3] == 255).all()


@pytest.mark.parametrize("name", ["XRGB8888", "ABGR8888", "BGR24"])
def test_nothing_is_written_outside_the_clip_rect(name):
    surface = make_surface(name, (40, 30), seed=5)
    clip = pygame.Rect(7, 5, 21, 13)
    surface.set_clip(clip)
    before_raw = raw_bytes(surface)
    before = channels(surface)
    changed = draw.rect(surface, (255, 255, 255, 200), (-3.5, -2.25, 50, 40), 0, 9)
    assert changed == clip
    after = np.frombuffer(raw_bytes(surface), np.uint8).reshape(30, -1)
    was = np.frombuffer(before_raw, np.uint8).reshape(30, -1)
    bpp = surface.get_bytesize()
    outside = np.ones_like(after, bool)
    outside[5:18, 7 * bpp:28 * bpp] = False
    assert (after[outside] == was[outside]).all()
    assert_near_model(surface, before, (255, 255, 255, 200), (-3.5, -2.25, 50, 40), 0, 9,
                      clip=tuple(clip))


@pytest.mark.parametrize("name", ["BGRA8888", "RGB24"])
def test_nothing_is_written_outside_a_subsurface(name):
    parent = make_surface(name, (40, 30), seed=6)
    before = np.frombuffer(raw_bytes(parent), np.uint8).reshape(30, -1).copy()
    sub = parent.subsurface((9, 4, 17, 19))
    sub_before = channels(sub)
    # The shape overhangs the subsurface on every side; its corners fall inside it.
    assert draw.rect(sub, (0, 255, 0, 180), (-2.5, -3, 22, 25), 0, 8) == pygame.Rect(0, 0, 17, 19)
    assert_near_model(sub, sub_before, (0, 255, 0, 180), (-2.5, -3, 22, 25), 0, 8)
    after = np.frombuffer(raw_bytes(parent), np.uint8).reshape(30, -1)
    bpp = parent.get_bytesize()
    outside = np.ones_like(after, bool)
    outside[4:23, 9 * bpp:26 * bpp] = False
    assert (after[outside] == before[outside]).all()


def test_returned_rect_bounds_the_changed_pixels():
    surface = make_surface("ARGB8888", (40, 30))
    changed = draw.rect(surface, (9, 9, 9), (5.5, 3.25, 20.25, 10), 2, 4)
    alpha = pygame.surfarray.array_alpha(surface)
    xs, ys = np.nonzero(alpha)
    assert changed == pygame.Rect(xs.min(), ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)


def test_the_display_surface():
    pygame.display.init()
    try:
        screen = pygame.display.set_mode((32, 24))
        if screen.get_bitsize() not in (24, 32):
            pytest.skip(f"the dummy display is {screen.get_bitsize()}-bit")
        screen.fill((0, 0, 0))
        assert draw.rect(screen, (255, 128, 0), (4, 4, 10, 8)) == pygame.Rect(4, 4, 10, 8)
        assert screen.get_at((8, 8))[:3] == (255, 128, 0)
    finally:
        pygame.display.quit()
