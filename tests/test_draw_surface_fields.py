"""A surface of pygame's own type has its format, clip rectangle and pixels read from its SDL
surface; a subclass of it is read through its methods and a view. Both give the same bytes and
the same Rect for every pixel format, clip and shape size (small shapes painted holding the
interpreter lock, large ones without it), an RLE surface is read through its methods, and a
subclass's own methods are what the call sees."""
import numpy as np
import pygame
import pytest

from vestra_ui.fast.shapes import draw

SIZE = (160, 120)  # large enough for a shape painted without the interpreter lock


class Plain(pygame.Surface):
    """No method of its own: only the type differs."""


def paletted(surface):
    colors = np.random.default_rng(3).integers(0, 256, (256, 3))
    surface.set_palette([tuple(map(int, c)) for c in colors])


# flags, depth, masks (None: SDL's default for the depth), and what else the surface gets
SURFACES = {
    "ARGB8888": (pygame.SRCALPHA, 32, None, None),
    "XRGB8888": (0, 32, None, None),
    "BGRA8888": (pygame.SRCALPHA, 32, (0xFF00, 0xFF0000, 0xFF000000, 0xFF), None),
    "RGB24": (0, 24, None, None),
    "BGR24": (0, 24, (0xFF, 0xFF00, 0xFF0000, 0), None),
    "RGB565": (0, 16, None, None),
    "ARGB4444": (pygame.SRCALPHA, 16, None, None),
    "INDEX8": (0, 8, None, paletted),
    "XRGB8888 clipped": (0, 32, None, lambda s: s.set_clip((7, 5, 90, 61))),
    "ARGB8888 clipped to nothing": (pygame.SRCALPHA, 32, None, lambda s: s.set_clip((50, 50, 0, 0))),
}


def make(kind, name, seed=1):
    flags, depth, masks, extra = SURFACES[name]
    surface = kind(SIZE, flags, depth, *([masks] if masks else []))
    if extra:
        extra(surface)
    raw = np.random.default_rng(seed).integers(0, 256, surface.get_pitch() * SIZE[1], np.uint8)
    surface.get_buffer().write(raw.tobytes())
    return surface


CALLS = {
    "small rect": lambda s, c: draw.rect(s, c, (3.25, 2.5, 10.5, 6.75), 0, 2),
    "one pixel": lambda s, c: draw.rect(s, c, (9, 7, 1, 1)),
    "small ring": lambda s, c: draw.circle(s, c, (20.5, 14.25), 9, 2),
    "outside the surface": lambda s, c: draw.rect(s, c, (170, 5, 4, 4)),
    "large ellipse": lambda s, c: draw.ellipse(s, c, (-6.5, -3, 170, 124.5), 0),
    "large rect outline": lambda s, c: draw.rect(s, c, (1.5, 1, 155, 116), 30.5, 9),
}


@pytest.mark.parametrize("name", SURFACES)
def test_fields_and_methods_give_the_same_bytes(name):
    for call_name, call in CALLS.items():
        for color in [(250, 120, 30), (20, 200, 90, 128), "mapped"]:
            ours, theirs = make(pygame.Surface, name), make(Plain, name)
            assert ours.get_buffer().raw == theirs.get_buffer().raw
            if color == "mapped":
                color = ours.map_rgb((90, 10, 200, 255))
            got = call(ours, color)
            assert type(got) is pygame.Rect  # made through pygame's C API: its own Rect type
            assert got == call(theirs, color), (call_name, color)
            assert ours.get_buffer().raw == theirs.get_buffer().raw, (call_name, color)
            assert not ours.get_locked()


def test_an_rle_surface_is_read_through_its_methods():
    def rle(kind):
        surface = kind((40, 30), 0, 32)
        surface.fill((0, 0, 0))
        surface.fill((200, 100, 50), (5, 5, 20, 10))
        surface.set_colorkey((0, 0, 0), pygame.RLEACCEL)
        pygame.Surface((40, 30), 0, 32).blit(surface, (0, 0))  # encodes it
        return surface

    ours, theirs = rle(pygame.Surface), rle(Plain)
    for call in CALLS.values():
        assert call(ours, (10, 20, 250, 128)) == call(theirs, (10, 20, 250, 128))
    assert not ours.get_locked()
    assert pygame.image.tobytes(ours, "RGBA") == pygame.image.tobytes(theirs, "RGBA")


@pytest.mark.parametrize("rect", [(0, 0, 40, 30), (0, 0, 160, 120)], ids=["small", "large"])
def test_a_subclass_is_read_through_its_own_methods(rect):
    class Clipped(pygame.Surface):
        def get_clip(self):
            return pygame.Rect(2, 3, 4, 5)

    surface = Clipped(SIZE, 0, 32)
    assert draw.rect(surface, (255, 255, 255), rect) == pygame.Rect(2, 3, 4, 5)
    pixels = pygame.surfarray.pixels2d(surface)
    white = surface.map_rgb((255, 255, 255))
    assert (pixels[2:6, 3:8] == white).all()
    assert (pixels != white).sum() == SIZE[0] * SIZE[1] - 20


def test_a_surface_re_initialised_between_calls_is_read_anew():
    surface = pygame.Surface((8, 8), 0, 24)
    draw.rect(surface, (1, 2, 3), (0, 0, 2, 2))
    pygame.Surface.__init__(surface, (20, 10), pygame.SRCALPHA, 32)
    surface.set_clip((10, 0, 10, 10))
    assert draw.rect(surface, (10, 20, 30, 128), (0, 0, 20, 10)) == pygame.Rect(10, 0, 10, 10)
    assert tuple(surface.get_at((15, 5))) == (10, 20, 30, 128)
    assert tuple(surface.get_at((5, 5))) == (0, 0, 0, 0)
