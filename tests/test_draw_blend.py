"""The `blend` keyword of the draw functions: "over" (the default), "copy" and "premultiplied",
each byte against its formula over the exact-area coverage, and its errors."""
import numpy as np
import pygame
import pytest

import draw_reference as ref
from vestra_ui.fast.shapes import draw

SIZE = (24, 16)
RECT = (2.5, 1.25, 17, 12.5)


def surface_with(pixel):
    surface = pygame.Surface(SIZE, pygame.SRCALPHA, 32)
    surface.fill(pixel)
    return surface


def channels(surface):
    return np.dstack([pygame.surfarray.array3d(surface), pygame.surfarray.array_alpha(surface)]).astype(np.int64)


def coverage_bytes():
    return np.floor(ref.coverage(SIZE, RECT, 0, 4) * 255 + 0.5).astype(np.int64)


@pytest.mark.parametrize("colour", [(200, 40, 120, 255), (10, 200, 30, 128), (0, 0, 0, 0)])
def test_copy_moves_every_byte_by_the_coverage(colour):
    before = (30, 60, 90, 200)
    surface = surface_with(before)
    draw.rect(surface, colour, RECT, 0, 4, blend="copy")
    c = coverage_bytes()[:, :, None]
    want = (np.array(colour) * c + np.array(before) * (255 - c) + 127) // 255
    assert (channels(surface) == want).all()


def test_copy_with_a_transparent_colour_punches_a_hole():
    surface = surface_with((255, 255, 255, 255))
    draw.rect(surface, (0, 0, 0, 0), (4, 4, 8, 6), blend="copy")
    assert tuple(surface.get_at((6, 6))) == (0, 0, 0, 0)
    assert tuple(surface.get_at((2, 2))) == (255, 255, 255, 255)
    # Over, the same colour changes nothing.
    other = surface_with((255, 255, 255, 255))
    draw.rect(other, (0, 0, 0, 0), (4, 4, 8, 6))
    assert tuple(other.get_at((6, 6))) == (255, 255, 255, 255)


@pytest.mark.parametrize("colour, before", [((100, 50, 25, 128), (60, 30, 90, 180)),
                                            ((255, 255, 255, 255), (0, 0, 0, 0)),
                                            ((40, 0, 0, 0), (10, 20, 30, 40))])
def test_premultiplied_is_its_formula(colour, before):
    surface = surface_with(before)
    draw.ellipse(surface, colour, (1.5, 0.5, 20, 14), blend="premultiplied")
    c = np.floor(ref.ellipse_coverage(SIZE, (1.5, 0.5, 20, 14)) * 255 + 0.5).astype(np.int64)
    k = (colour[3] * c + 127) // 255
    s = np.array(colour)[None, None, :]
    want = np.minimum((s * c[:, :, None] + np.array(before) * (255 - k)[:, :, None] + 127) // 255, 255)
    want = np.where(c[:, :, None] > 0, want, np.array(before))
    assert (channels(surface) == want).all()


def test_over_is_the_default():
    a, b = surface_with((30, 60, 90, 200)), surface_with((30, 60, 90, 200))
    draw.circle(a, (10, 200, 30, 128), (12, 8), 6.5)
    draw.circle(b, (10, 200, 30, 128), (12, 8), 6.5, blend="over")
    assert a.get_buffer().raw == b.get_buffer().raw


@pytest.mark.parametrize("call, error, text", [
    (lambda s: draw.rect(s, "red", RECT, blend="add"), ValueError, "blend"),
    (lambda s: draw.rect(s, "red", RECT, blend=1), TypeError, "blend"),
    (lambda s: draw.ellipse(s, "red", RECT, 0, "copy"), TypeError, "at most 4 arguments"),
    (lambda s: draw.circle(s, "red", (5, 5), 3, 0, None, None, None, None, "copy"), TypeError,
     "at most 9 arguments"),
])
def test_blend_errors_write_nothing(call, error, text):
    surface = surface_with((1, 2, 3, 4))
    before = surface.get_buffer().raw
    with pytest.raises(error, match=text):
        call(surface)
    assert surface.get_buffer().raw == before
