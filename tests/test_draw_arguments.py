"""`draw.rect` as a drop-in for `pygame.draw.rect`: the same binding and return values, the same
pixels for aliased integer rects, and bad input refused with the surface left byte-identical."""
import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import draw


def random_surface(depth=32, flags=0, size=(30, 20), seed=0):
    surface = pygame.Surface(size, flags, depth)
    data = np.random.default_rng(seed).integers(0, 256, surface.get_pitch() * size[1], np.uint8)
    surface.get_buffer().write(data.tobytes())
    return surface


# Square corners on the pixel grid are drawn as pygame draws them (fill and outline), so the
# two calls give the same pixels and the same Rect.
SAME_AS_PYGAME = [
    ((3, 2, 20, 12), {}),
    ((3, 2, 20, 12), {"width": 3}),
    ((-5, -4, 20, 12), {"width": 2}),
    ((10, 5, 40, 40), {}),
    ((3, 2, 20, 12), {"width": 6}),  # half the height: filled
    ((3, 2, 20, 12), {"width": 7}),
]


@pytest.mark.parametrize("rect, kwargs", SAME_AS_PYGAME)
def test_aliased_integer_rects_equal_pygame(rect, kwargs):
    ours, theirs = random_surface(seed=1), random_surface(seed=1)
    # pygame writes the whole pixel word, unused byte 0; so do we.
    assert draw.rect(ours, (10, 20, 30), rect, **kwargs) == pygame.draw.rect(
        theirs, (10, 20, 30), rect, **kwargs)
    assert ours.get_buffer().raw == theirs.get_buffer().raw


@pytest.mark.parametrize("rect, kwargs", [
    ((2, 3, 0, 5), {}),
    ((2, 3, -4, 5), {}),
    ((2, 3, 5, 0), {}),
    ((2, 3, 5, 5), {"width": -1}),
    ((100, 100, 5, 5), {}),
    ((-50, 3, 5, 5), {"width": 1}),
])
def test_nothing_drawn_gives_the_rects_corner(rect, kwargs):
    ours, theirs = random_surface(), random_surface()
    before = ours.get_buffer().raw
    assert draw.rect(ours, (1, 2, 3), rect, **kwargs) == pygame.draw.rect(theirs, (1, 2, 3), rect, **kwargs)
    assert ours.get_buffer().raw == before


def test_fractional_rect_with_nothing_drawn_truncates_like_rect():
    surface = random_surface()
    assert draw.rect(surface, (1, 2, 3), (2.7, -3.6, 0, 5)) == pygame.Rect(2, -3, 0, 0)


def test_binding_as_pygame():
    surface = random_surface()
    everything = dict(width=1, border_radius=2, border_top_left_radius=3, border_top_right_radius=-1,
                      border_bottom_left_radius=0, border_bottom_right_radius=4)
    a = random_surface()
    draw.rect(a, (9, 9, 9), (1, 1, 20, 10), 1, 2, 3, -1, 0, 4)
    draw.rect(surface=surface, color=(9, 9, 9), rect=(1, 1, 20, 10), **everything)
    assert surface.get_buffer().raw == a.get_buffer().raw

    for call, message in [
        (lambda: draw.rect(surface, (1, 2, 3)), "rect() missing required argument 'rect' (pos 3)"),
        (lambda: draw.rect(surface, (1, 2, 3), (0, 0, 1, 1), bogus=1),
         "'bogus' is an invalid keyword argument for rect()"),
        (lambda: draw.rect(surface, (1, 2, 3), (0, 0, 1, 1), color=(1, 2, 3)),
         "argument for rect() given by name ('color') and position (2)"),
        (lambda: draw.rect(surface, (1, 2, 3), (0, 0, 1, 1), 0, 0, 0, 0, 0, 0, 0),
         "rect() takes at most 9 arguments (10 given)"),
    ]:
        with pytest.raises(TypeError) as caught:
            call()
        assert str(caught.value) == message


def test_mapped_int_colours_read_in_the_surfaces_format():
    for flags in (0, pygame.SRCALPHA):
        surface = random_surface(flags=flags)
        mapped = surface.map_rgb((200, 100, 50, 255))
        draw.rect(surface, mapped, (0, 0, 4, 4))
        assert tuple(surface.get_at((1, 1)))[:3] == (200, 100, 50)
    translucent = pygame.Surface((4, 4), pygame.SRCALPHA)
    draw.rect(translucent, translucent.map_rgb((255, 0, 0, 128)), (0, 0, 4, 4))
    assert tuple(translucent.get_at((1, 1))) == (255, 0, 0, 128)


BAD = [
    ("not a surface", dict(surface=object()), TypeError,
     "surface must be a pygame.Surface, got object"),
    ("colour", dict(color=(1, 2)), ValueError, "color must have 3 or 4 channels, got 2"),
    ("mapped colour", dict(color=2**32), ValueError,
     "color as a mapped int must fit in 32 bits, got 4294967296"),
    ("rect", dict(rect=(0, 0, float("nan"), 3)), ValueError, "rect item must be finite, got nan"),
    ("width", dict(width=float("inf")), ValueError, "width must be finite, got inf"),
    ("width type", dict(width="2"), TypeError, "width must be a number, got str"),
    ("radius", dict(border_radius=float("nan")), ValueError, "border_radius must be finite, got nan"),
    ("corner", dict(border_bottom_right_radius=float("-inf")), ValueError,
     "border_bottom_right_radius must be finite, got -inf"),
    ("corner type", dict(border_top_left_radius=None), TypeError,
     "border_top_left_radius must be a number, got NoneType"),
]


@pytest.mark.parametrize("case, change, error, message", BAD, ids=[b[0] for b in BAD])
def test_bad_input_names_the_argument_and_writes_nothing(case, change, error, message):
    surface = random_surface(flags=pygame.SRCALPHA)
    before = surface.get_buffer().raw
    arguments = dict(surface=surface, color=(255, 0, 0), rect=(0, 0, 30, 20), width=2)
    arguments.update(change)
    with pytest.raises(error) as caught:
        draw.rect(**arguments)
    assert str(caught.value) == message
    assert surface.get_buffer().raw == before
    assert not surface.get_locked()


def test_the_surface_is_locked_while_drawn_and_unlocked_after():
    surface = random_surface()
    draw.rect(surface, (1, 2, 3), (0, 0, 30, 20))
    assert not surface.get_locked()
    # A surface the caller holds locked can still be drawn on, and stays locked.
    surface.lock()
    draw.rect(surface, (3, 2, 1), (0, 0, 30, 20))
    assert surface.get_locked()
    surface.unlock()
    assert surface.get_at((0, 0))[:3] == (3, 2, 1)
