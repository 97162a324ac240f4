"""The row kernels against the NumPy model, byte for byte, through every way of writing a row.

A fake pygame hands the module NumPy arrays of chosen layouts: the usual 32-bit pixel in a few
byte orders (one word per pixel), padded and upside-down rows (still words), and layouts
that are not words (reversed x, separate planes, interleaved with gaps), which take the
byte-by-byte path. Sizes cover 1, 2 and 3 pixels, odd and even extents (the mirrored halves
meet on a pixel or between two), corners that take the whole surface, and strokes wider than
it. Tall shapes run through several chunks of rows (band rows that share their bytes across a
chunk's edge), and rows wider than 128 pixels take allocated scratch, of one row per chunk
beyond 8192. The filled shape's band of equal rows is written once and repeated. The mirror of equal offsets holds up to 2^24 pixels per axis, beyond what a test can
allocate; the model comparison at large extents runs in the pixel tests with real surfaces.
"""
import math
import types

import numpy as np
import pytest
from hypothesis import assume, given, settings
from hypothesis import strategies as st

import shape_reference as ref
from vestra_ui.fast.shapes import fast_shapes


def word_planes(w, h, red_at, alpha_at, *, pad=0, flip_rows=False):
    """Planes over (h, w + pad) pixels of 4 bytes: red at byte `red_at`, green and blue next
    in the direction away from the alpha byte, as pygame's arrays of a 32-bit surface are."""
    memory = np.zeros((h, w + pad, 4), np.uint8)
    pixels = memory[:, :w].transpose(1, 0, 2)  # [x, y, byte]
    if flip_rows:
        pixels = pixels[:, ::-1]
    step = 1 if red_at < 2 else -1
    rgb = pixels[:, :, red_at::step][:, :, :3]
    return memory, rgb, pixels[:, :, alpha_at]


def pygame_planes(w, h):
    return word_planes(w, h, red_at=2, alpha_at=3)  # as pixels3d / pixels_alpha give them


def byte_planes(w, h, layout):
    """Planes that are not 32-bit words: the byte-by-byte path."""
    if layout == "x reversed":
        memory, rgb, alpha = pygame_planes(w, h)
        return memory, rgb[::-1], alpha[::-1]
    if layout == "separate planes":
        return None, np.zeros((w, h, 3), np.uint8), np.zeros((w, h), np.uint8)
    if layout == "column-major":
        return None, np.zeros((w, h, 3), np.uint8, order="F"), np.zeros((w, h), np.uint8, order="F")
    if layout == "gaps":  # 8-byte pixels
        memory = np.zeros((h, w, 8), np.uint8)
        pixels = memory.transpose(1, 0, 2)
        return memory, pixels[:, :, 0:6:2], pixels[:, :, 7]
    raise AssertionError(layout)


LAYOUTS = {
    "pygame words": pygame_planes,
    "words, red first": lambda w, h: word_planes(w, h, red_at=0, alpha_at=3),
    "words, alpha first": lambda w, h: word_planes(w, h, red_at=1, alpha_at=0),
    "words, padded rows": lambda w, h: word_planes(w, h, red_at=2, alpha_at=3, pad=3),
    "words, rows upside down": lambda w, h: word_planes(w, h, red_at=2, alpha_at=3, flip_rows=True),
    **{name: (lambda name: lambda w, h: byte_planes(w, h, name))(name)
       for name in ["x reversed", "separate planes", "column-major", "gaps"]},
}


def draw_into(planes, call):
    """Run `call` with pygame faked to hand out `planes`; the planes afterwards."""
    memory, rgb, alpha = planes
    surface = object()
    saved = fast_shapes.pygame
    fast_shapes.pygame = types.SimpleNamespace(
        Surface=lambda size, flags: surface, SRCALPHA=0x10000,
        surfarray=types.SimpleNamespace(pixels3d=lambda s: rgb, pixels_alpha=lambda s: alpha))
    try:
        assert call() is surface
    finally:
        fast_shapes.pygame = saved
    return memory, rgb, alpha


def filled(w, h, radius, colour, layout):
    planes = draw_into(LAYOUTS[layout](w, h), lambda: fast_shapes._create_rounded_rect_surface_optimized(
        (w, h), radius, colour))
    return planes, ref.filled_pixels(w, h, radius, colour)


def outline(w, h, radius, width, colour, layout):
    planes = draw_into(LAYOUTS[layout](w, h), lambda: fast_shapes._create_outlined_rounded_rect_sdf(
        (w, h), radius, width, colour))
    return planes, ref.outline_pixels(w, h, radius, width, colour)


def assert_matches(result):
    (memory, rgb, alpha), (expected_alpha, expected_rgb) = result
    np.testing.assert_array_equal(alpha, expected_alpha)
    np.testing.assert_array_equal(rgb, expected_rgb)
    if memory is not None and memory.shape[-1] == 8:
        assert not memory[..., [1, 3, 5, 6]].any()  # the gaps between the channels stay 0


# (w, h, radius): tiny, odd/even, one pixel wide or high, corners of half the surface, many
# chunks of rows, rows just narrow enough for band rows to be copied and wide enough to be
# written directly (with mirrored caps that store their run), rows too wide for the stack
# scratch (each side of 128 pixels) and for a chunk of two rows.
SIZES = [
    (1, 1, 0), (2, 2, 1), (3, 2, 1), (2, 3, 1), (3, 3, 1), (1, 7, 3), (7, 1, 3),
    (24, 24, 6), (25, 17, 8), (26, 17, 13), (31, 31, 15), (40, 9, 100), (9, 40, 4), (200, 48, 12),
    (12, 203, 5), (128, 70, 34), (129, 70, 34), (255, 40, 6), (300, 41, 7), (9001, 4, 2),
    # Each side of the small shapes' straight-line path: the least width, the most pixels, the
    # largest radius, the most rows of bytes of a narrow shape; runs of 15 and 16 pixels.
    (8, 5, 2), (7, 6, 3), (128, 128, 32), (128, 129, 32), (128, 128, 33), (8, 1024, 4),
    (8, 1025, 4), (31, 40, 8), (32, 40, 8),
]
# Alphas that show a misplaced or mis-shifted alpha byte, and the wrap of the product.
COLOURS = [(10, 20, 30, 200), (250, 128, 3, 300)]


# Below radius 1 the surface's own fill draws, not the kernels. The filled band is one row
# repeated, into contiguous rows in blocks of rows: also many blocks with a partial last one, and
# rows longer than a block.
FILLED_SIZES = [size for size in SIZES if ref.effective_radius(*size) >= 1] + [
    (64, 300, 10), (5000, 6, 2)]


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("w, h, radius", FILLED_SIZES)
def test_filled_in_every_layout(layout, w, h, radius):
    for colour in COLOURS:
        assert_matches(filled(w, h, radius, colour, layout))


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("w, h, radius", SIZES)
@pytest.mark.parametrize("width", [0.5, 2.0, 8.0, 300.0])  # thin, usual, wide, wider than all
def test_outline_in_every_layout(layout, w, h, radius, width):
    for colour in COLOURS:
        assert_matches(outline(w, h, radius, width, colour, layout))


@pytest.mark.parametrize("layout", ["pygame words", "x reversed"])
@pytest.mark.parametrize("width", [math.nan, math.inf, -math.inf, -3.0, 3e38])
def test_outline_degenerate_strokes(layout, width):
    # Non-finite geometry takes the scalar kernel; huge finite widths make every row a cap.
    assert_matches(outline(23, 14, 5, width, (10, 20, 30, 255), layout))


def test_arrays_larger_than_the_surface_are_written_only_within_it():
    w, h = 13, 6
    memory = np.full((h + 2, w + 4, 4), 7, np.uint8)
    pixels = memory.transpose(1, 0, 2)
    rgb, alpha = pixels[:, :, 2::-1], pixels[:, :, 3]  # extents (w + 4, h + 2): accepted
    draw_into((memory, rgb, alpha),
              lambda: fast_shapes._create_outlined_rounded_rect_sdf((w, h), 3, 2.0, (1, 2, 3)))
    expected_alpha, expected_rgb = ref.outline_pixels(w, h, 3, 2.0, (1, 2, 3))
    np.testing.assert_array_equal(alpha[:w, :h], expected_alpha)
    np.testing.assert_array_equal(rgb[:w, :h], expected_rgb)
    outside = np.ones(memory.shape[:2], bool)
    outside[:h, :w] = False
    assert (memory[outside] == 7).all()


def test_alpha_plane_on_the_blue_bytes_is_written_after_them():
    # Overlapping planes are no words: bytes go out pixel by pixel, red, green, blue, alpha.
    w, h = 9, 7
    rgb = np.zeros((w, h, 3), np.uint8)
    draw_into((None, rgb, rgb[:, :, 2]),
              lambda: fast_shapes._create_rounded_rect_surface_optimized((w, h), 3, (1, 2, 3, 255)))
    assert (rgb[:, :, :2] == (1, 2)).all()
    np.testing.assert_array_equal(rgb[:, :, 2], ref.filled_alpha(w, h, 3))


# Large corners, whose cap rows are computed as their ramps only: circles (every row a cap,
# nothing a run), pills lying and standing, a quarter of the least extent, in a word and a byte
# layout (the byte writer computes the lower caps too, walking their ramps the other way); the
# last two outgrow one core's cache, where long runs are stored another way.
LARGE_CORNERS = [(301, 301, 150), (300, 300, 150), (640, 480, 240), (480, 640, 240),
                 (640, 480, 120), (200, 97, 48), (1024, 768, 384), (1023, 767, 191)]


@pytest.mark.parametrize("layout", ["pygame words", "x reversed"])
@pytest.mark.parametrize("w, h, radius", LARGE_CORNERS)
def test_large_corners(layout, w, h, radius):
    assert_matches(filled(w, h, radius, (5, 6, 7, 255), layout))
    assert_matches(filled(w, h, radius, (5, 6, 7, 300), layout))  # the full byte wraps
    # Strokes thinner than a pixel (never fully covered), exact halves, wide.
    for width in [0.5, 1.0, 2.5, 5.5, 40.0]:
        assert_matches(outline(w, h, radius, width, (5, 6, 7, 255), layout))


@pytest.mark.parametrize("w, h, radius", [(2050, 2050, 1025), (4100, 1030, 40)])
def test_surfaces_beyond_the_cache(w, h, radius):
    # Over 16 MiB of pixels: rows go out past the cache, made in a cached row first where they
    # fit one (2050 words) and written in place where they do not (4100).
    assert_matches(filled(w, h, radius, (5, 6, 7, 255), "pygame words"))
    assert_matches(outline(w, h, radius, 2.5, (5, 6, 7, 200), "pygame words"))


# Random shapes through a word layout and a byte layout, beyond the tables above.
SHAPES = settings(max_examples=120, deadline=None, derandomize=True)
extents = st.integers(1, 90)


@SHAPES
@given(w=extents, h=extents, radius=st.integers(-2, 50),
       width=st.one_of(st.floats(-2.0, 30.0, width=32), st.sampled_from([0.0, 1.0, 2.0])),
       alpha=st.one_of(st.integers(0, 255), st.integers(-(2**31), 2**31 - 1)),
       layout=st.sampled_from(["words, padded rows", "x reversed"]))
def test_outline_random_shapes(w, h, radius, width, alpha, layout):
    assert_matches(outline(w, h, radius, width, (9, 8, 7, alpha), layout))


@SHAPES
@given(w=st.integers(2, 90), h=st.integers(2, 90), radius=st.integers(1, 50),
       alpha=st.one_of(st.integers(1, 255), st.integers(-(2**31), 2**31 - 1)),
       layout=st.sampled_from(["words, rows upside down", "column-major"]))
def test_filled_random_shapes(w, h, radius, alpha, layout):
    assume(alpha != 0)  # a zero alpha returns the surface untouched, no views taken
    assert_matches(filled(w, h, radius, (9, 8, 7, alpha), layout))
