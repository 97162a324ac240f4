"""Pixel bytes of both shapes: worked tables, the alpha byte's wrap-around, radius limits,
degenerate strokes, and a byte-for-byte comparison with the NumPy model."""
import math

import numpy as np
import pygame
import pytest
from hypothesis import assume, given, settings
from hypothesis import strategies as st

import shape_reference as ref
from vestra_ui.fast.shapes import fast_shapes

filled = fast_shapes._create_rounded_rect_surface_optimized
outline = fast_shapes._create_outlined_rounded_rect_sdf


def pixels(surface):
    """(alpha, rgb) of a surface, indexed [x, y] and [x, y, channel]."""
    return pygame.surfarray.array_alpha(surface), pygame.surfarray.array3d(surface)


def rows(alpha):
    """Alpha plane as a list of rows (y outer), the way the tables are written."""
    return alpha.T.tolist()


def assert_colour_everywhere(rgb, colour):
    assert (rgb == np.asarray(colour[:3], dtype=np.uint8)).all()


# Filled (10, 6), radius 3: cx 4.5, cy 2.5, hx 1.5, hy -0.5.
FILLED_10x6 = [
    [0, 0, 86, 127, 127, 127, 127, 86, 0, 0],
    [0, 171, 255, 255, 255, 255, 255, 255, 171, 0],
    [86, 255, 255, 255, 255, 255, 255, 255, 255, 86],
    [86, 255, 255, 255, 255, 255, 255, 255, 255, 86],
    [0, 171, 255, 255, 255, 255, 255, 255, 171, 0],
    [0, 0, 86, 127, 127, 127, 127, 86, 0, 0],
]

# Outline (20, 12), radius 4, width 2.0: top-left quadrant (x 0..9, y 0..5).
OUTLINE_QUADRANT = [
    [0, 0, 7, 96, 127] + [127] * 5,
    [0, 65, 228, 255, 255] + [255] * 5,
    [7, 228, 255, 187, 127] + [127] * 5,
    [96, 255, 187, 0, 0] + [0] * 5,
    [127, 255, 127, 0, 0] + [0] * 5,
    [127, 255, 127, 0, 0] + [0] * 5,
]


def mirrored(quadrant):
    """Whole plane from its top-left quadrant, mirrored across both centre lines."""
    top = [row + row[::-1] for row in quadrant]
    return top + top[::-1]


OUTLINE_20x12 = mirrored(OUTLINE_QUADRANT)


# --- worked tables ---------------------------------------------------------------------


def test_filled_table():
    alpha, rgb = pixels(filled((10, 6), 3, (255, 0, 0)))
    assert rows(alpha) == FILLED_10x6
    assert_colour_everywhere(rgb, (255, 0, 0))


def test_outline_table_is_mirror_symmetric():
    alpha, rgb = pixels(outline((20, 12), 4, 2.0, (10, 20, 30)))
    assert rows(alpha) == OUTLINE_20x12
    assert_colour_everywhere(rgb, (10, 20, 30))


def test_model_reproduces_the_tables():
    # The model is the oracle of the property tests, so it must hold to the tables too.
    assert rows(ref.filled_alpha(10, 6, 3)) == FILLED_10x6
    assert rows(ref.outline_alpha(20, 12, 4, 2.0)) == OUTLINE_20x12


@pytest.mark.parametrize(
    "size, radius, expected_rows",
    [
        ((4, 4), 1, [[21, 127, 127, 21], [127, 255, 255, 127], [127, 255, 255, 127], [21, 127, 127, 21]]),
        ((2, 2), 1, [[21, 21], [21, 21]]),
    ],
)
def test_filled_small_surfaces(size, radius, expected_rows):
    alpha, _ = pixels(filled(size, radius, (9, 8, 7)))
    assert rows(alpha) == expected_rows


def test_filled_7x7_has_a_zero_inner_rectangle():
    alpha, _ = pixels(filled((7, 7), 3, (9, 8, 7)))
    assert rows(alpha)[0] == [0, 0, 86, 127, 86, 0, 0]
    assert rows(alpha)[3] == [127, 255, 255, 255, 255, 255, 127]


def test_filled_distance_is_rounded_to_single_before_the_radius_is_taken_off():
    # sqrt(2600) rounded to single gives a product of 129.99997; in double it would be 130.
    alpha, _ = pixels(filled((103, 103), 51, (1, 2, 3, 255)))
    assert alpha[1, 41] == 129
    assert ref.filled_alpha(103, 103, 51)[1, 41] == 129


# Outline point checks: (size, radius, width, {(x, y): alpha}).
OUTLINE_POINTS = [
    # inner = 0: the stroke is wider than twice the radius, square centre-line corners.
    pytest.param(
        (16, 12), 1, 4.0,
        {(0, 0): 0, (1, 0): 67, (0, 1): 67, (2, 0): 127, (1, 1): 255, (4, 4): 127, (4, 5): 127},
        id="wide-stroke",
    ),
    pytest.param((12, 8), 3, 0.0, {(0, 3): 127, (3, 0): 127, (2, 0): 86, (1, 1): 83, (1, 3): 0}, id="width-0"),
    pytest.param((8, 8), 1, 2.0, {(0, 0): 21, (3, 0): 127, (1, 1): 255, (2, 2): 127, (3, 3): 0}, id="radius-1"),
    pytest.param((1, 1), 0, 1.0, {(0, 0): 74}, id="1x1-width-1"),
    pytest.param((1, 1), 5, 1.0, {(0, 0): 74}, id="1x1-radius-limited"),
    pytest.param((1, 1), 0, 2.0, {(0, 0): 21}, id="1x1-width-2"),
]


@pytest.mark.parametrize("size, radius, width, expected", OUTLINE_POINTS)
def test_outline_points(size, radius, width, expected):
    alpha, rgb = pixels(outline(size, radius, width, (10, 20, 30)))
    assert {xy: alpha[xy] for xy in expected} == expected
    assert_colour_everywhere(rgb, (10, 20, 30))


# Pixels that sit on a tie of one single-precision rounding in the outline: each byte moves
# by one when that one step runs in double instead (the width kept in double moves the first).
OUTLINE_ROUNDING_TRAPS = [
    pytest.param((55, 77), 45, 1.3, (17, 3), 204, id="w-minus-width-in-single"),
    pytest.param((14, 40), 1, 1.9, (2, 2), 102, id="d-rounded-before-abs"),
    pytest.param((76, 105), 31, 1.4, (25, 1), 231, id="inner-kept-in-single"),
]


@pytest.mark.parametrize("size, radius, width, xy, expected", OUTLINE_ROUNDING_TRAPS)
def test_outline_rounding_ties(size, radius, width, xy, expected):
    alpha, _ = pixels(outline(size, radius, width, (10, 20, 30)))
    model = ref.outline_alpha(*size, radius, width)
    assert alpha[xy] == model[xy] == expected
    np.testing.assert_array_equal(alpha, model)


def test_outline_wide_stroke_leaves_the_hole_empty():
    alpha, _ = pixels(outline((16, 12), 1, 4.0, (10, 20, 30)))
    assert (alpha[5:11, 5:7] == 0).all()
    assert alpha[4, 5] == 127 and alpha[11, 5] == 127


def test_outline_width_0_peaks_at_half_coverage():
    alpha, _ = pixels(outline((12, 8), 3, 0.0, (10, 20, 30)))
    assert alpha.max() == 127


# --- the colour's alpha --------------------------------------------------------------------

# Filled (10, 6) radius 3: the byte at each coverage of the table, per colour.
FILLED_ALPHA_MAPS = [
    pytest.param((255, 0, 0, 128), {0: 0, 86: 43, 127: 64, 171: 85, 255: 128}, id="128"),
    pytest.param((255, 0, 0, 128, 7), {0: 0, 86: 43, 127: 64, 171: 85, 255: 128}, id="5-items"),
    # 300 * coverage modulo 256.
    pytest.param((255, 0, 0, 300), {0: 0, 86: 101, 127: 150, 171: 201, 255: 44}, id="300"),
    # -1 * coverage truncates to 0 below coverage 1, -1 stores 255.
    pytest.param((255, 0, 0, -1), {0: 0, 86: 0, 127: 0, 171: 0, 255: 255}, id="minus-1"),
]


@pytest.mark.parametrize("colour, byte_for", FILLED_ALPHA_MAPS)
def test_filled_alpha_scales_and_wraps(colour, byte_for):
    alpha, rgb = pixels(filled((10, 6), 3, colour))
    assert rows(alpha) == [[byte_for[v] for v in row] for row in FILLED_10x6]
    assert_colour_everywhere(rgb, colour)


@pytest.mark.parametrize(
    "alpha_item, expected",
    [
        (128, {(1, 5): 128, (0, 5): 64, (1, 1): 32, (1, 2): 114}),
        (300, {(1, 5): 44, (0, 5): 150}),
        (-1, {(1, 5): 255, (0, 5): 0}),
    ],
)
def test_outline_alpha_scales_and_wraps(alpha_item, expected):
    alpha, rgb = pixels(outline((20, 12), 4, 2.0, (10, 20, 30, alpha_item)))
    assert {xy: alpha[xy] for xy in expected} == expected
    assert_colour_everywhere(rgb, (10, 20, 30))


@pytest.mark.parametrize("alpha_item", [2**31 - 1, -(2**31)])
def test_products_beyond_int32_store_zero(alpha_item):
    # alpha as single is +-2^31: at full coverage +2^31 lies just outside the int32 range and
    # stores 0, -2^31 is its lowest value, whose low byte is 0; partial coverage wraps.
    alpha, _ = pixels(outline((20, 12), 4, 2.0, (10, 20, 30, alpha_item)))
    assert alpha[1, 5] == 0
    assert np.array_equal(alpha, ref.outline_alpha(20, 12, 4, 2.0, alpha_item))


def test_outline_alpha_0_still_writes_the_colour():
    alpha, rgb = pixels(outline((20, 12), 4, 2.0, (10, 20, 30, 0)))
    assert not alpha.any()
    assert_colour_everywhere(rgb, (10, 20, 30))


# --- radius limits -------------------------------------------------------------------------


@pytest.mark.parametrize("radius", [4, 50, 2**31 - 1])
def test_filled_radius_is_limited_to_half_the_height(radius):
    assert np.array_equal(pixels(filled((10, 6), radius, (255, 0, 0)))[0],
                          pixels(filled((10, 6), 3, (255, 0, 0)))[0])


@pytest.mark.parametrize(
    "size, width, radius, same_as",
    [
        ((10, 6), 1.0, 100, 3),
        ((10, 6), 1.0, 5, 3),
        ((10, 6), 1.0, 4, 3),  # 2 * 4 > 6, so this too is limited to 3
        ((20, 12), 2.0, 2**31 - 1, 6),
        ((8, 8), 2.0, -5, 1),  # inner is 0 for every radius up to half the stroke
        ((8, 8), 2.0, 0, 1),
        ((8, 8), 2.0, -(2**31), 1),
    ],
)
def test_outline_radius_equivalences(size, width, radius, same_as):
    colour = (10, 20, 30)
    assert np.array_equal(pixels(outline(size, radius, width, colour))[0],
                          pixels(outline(size, same_as, width, colour))[0])


def test_outline_radius_below_the_limit_changes_the_corners():
    colour = (10, 20, 30)
    limited = pixels(outline((10, 6), 3, 1.0, colour))[0]
    assert not np.array_equal(pixels(outline((10, 6), 2, 1.0, colour))[0], limited)


# --- degenerate strokes --------------------------------------------------------------------


@pytest.mark.parametrize("width", [math.nan, math.inf, -math.inf, -1.0, -2.5, 1e300, -1e300])
def test_degenerate_widths_cover_nothing_but_keep_the_colour(width):
    alpha, rgb = pixels(outline((20, 12), 4, width, (10, 20, 30, 255)))
    assert not alpha.any()
    assert_colour_everywhere(rgb, (10, 20, 30))


@pytest.mark.parametrize("size", [(0, 5), (5, 0), (0, 0)])
def test_empty_outline_surface(size):
    alpha, rgb = pixels(outline(size, 3, 2.0, (10, 20, 30)))
    assert alpha.shape == size and rgb.shape == size + (3,)


# --- module against the model, byte for byte -----------------------------------------------

sizes = st.integers(1, 300)
radii = st.one_of(
    st.integers(-3, 40),
    st.integers(-(2**31), 2**31 - 1),
    st.sampled_from([2**31 - 1, -(2**31), 0, 1, 2]),
)
channels = st.integers(0, 255)
alphas = st.one_of(
    st.integers(0, 255),
    st.integers(-600, 600),
    st.integers(-(2**31), 2**31 - 1),
    st.sampled_from([0, 255, -1, 256, 2**31 - 1, -(2**31)]),
)
widths = st.one_of(
    st.floats(-3.0, 12.0),  # fractional, negative and zero
    st.floats(0.0, 700.0),  # wider than the surface
    st.floats(allow_nan=True, allow_infinity=True),  # anything, rounded to single by the call
    st.sampled_from([0.0, 0.5, 1.0, 2.0, -1.0, math.nan, math.inf, -math.inf]),
)
colours = st.tuples(channels, channels, channels, alphas)

PROPERTY = settings(max_examples=250, deadline=None, derandomize=True)


@PROPERTY
@given(w=sizes, h=sizes, radius=radii, width=widths, colour=colours, three_items=st.booleans())
def test_outline_matches_model(w, h, radius, width, colour, three_items):
    if three_items:
        colour = colour[:3]
    alpha, rgb = pixels(outline((w, h), radius, width, colour))
    expected_alpha, expected_rgb = ref.outline_pixels(w, h, radius, width, colour)
    np.testing.assert_array_equal(alpha, expected_alpha)
    np.testing.assert_array_equal(rgb, expected_rgb)


@PROPERTY
@given(w=sizes, h=sizes, radius=radii, colour=colours)
def test_filled_matches_model(w, h, radius, colour):
    # Only the drawing path: below radius 1 pygame's own fill writes the pixels.
    assume(ref.effective_radius(w, h, radius) >= 1)
    alpha, rgb = pixels(filled((w, h), radius, colour))
    expected_alpha, expected_rgb = ref.filled_pixels(w, h, radius, colour)
    np.testing.assert_array_equal(alpha, expected_alpha)
    np.testing.assert_array_equal(rgb, expected_rgb)


@pytest.mark.parametrize("size, radius", [((10, 6), 0), ((10, 6), -7), ((1, 9), 4)])
def test_filled_small_radius_is_the_plain_colour(size, radius):
    colour = (12, 34, 56, 200)
    alpha, rgb = pixels(filled(size, radius, colour))
    np.testing.assert_array_equal(alpha, ref.filled_pixels(*size, radius, colour)[0])
    assert (alpha == 200).all()
    assert_colour_everywhere(rgb, colour)
