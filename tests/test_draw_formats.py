"""The draw functions on surfaces whose channels are not whole bytes (8-bit palettes, 8-, 12-, 15-
and 16-bit packed formats): each pixel is what painting a 32-bit copy of the surface, as pygame
reads its pixels (unmap_rgb), and storing the painted colours back as pygame maps them (map_rgb)
gives; pixels the painting leaves as they were keep their bits."""
import io
import struct
import zlib

import numpy as np
import pygame
import pytest

from leakcheck import assert_no_leak, raises
from vestra_ui.fast.shapes import draw

SIZE = (40, 30)


def paletted_png(size, palette, seed):
    """A PNG of 8-bit palette indices (colour type 3), for a surface with a short palette as
    pygame.image.load makes one."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = np.random.default_rng(seed).integers(0, len(palette), (size[1], size[0]), np.uint8)
    raw = b"".join(b"\0" + row.tobytes() for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", *size, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", bytes(np.asarray(palette, np.uint8).ravel())) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def random_pixels(surface, seed):
    raw = np.random.default_rng(seed).integers(0, 256, surface.get_pitch() * surface.get_height(), np.uint8)
    surface.get_buffer().write(raw.tobytes())


def index8(seed):
    # A palette with repeated entries: a colour maps to the first of its equals, and a pixel
    # holding a later one keeps it unless painted.
    surface = pygame.Surface(SIZE, 0, 8)
    colors = np.random.default_rng(seed).integers(0, 256, (256, 3))
    colors[128:192] = colors[:64]
    surface.set_palette([tuple(map(int, c)) for c in colors])
    random_pixels(surface, seed)
    return surface


def short_palette(seed):
    palette = [(i * 17, 255 - i * 13, (i * 71) % 256) for i in range(16)]
    surface = pygame.image.load(io.BytesIO(paletted_png(SIZE, palette, seed)), "short.png")
    assert surface.get_bitsize() == 8 and len(surface.get_palette()) == 16
    return surface


def packed(flags, depth, masks=None):
    def make(seed):
        surface = pygame.Surface(SIZE, flags, depth, *([masks] if masks else []))
        random_pixels(surface, seed)
        return surface
    return make


def subsurface_of(make):
    def sub(seed):
        return make(seed).subsurface((5, 3, 31, 24))
    return sub


FORMATS = {
    "INDEX8": index8,
    "INDEX8 short palette": short_palette,
    "RGB332": packed(0, 8, (0xE0, 0x1C, 0x03, 0)),
    "RGB444": packed(0, 12),
    "XRGB1555": packed(0, 15),
    "RGB565": packed(0, 16),
    "BGR565": packed(0, 16, (0x1F, 0x7E0, 0xF800, 0)),
    "ARGB4444": packed(pygame.SRCALPHA, 16),
    "RGBA4444": packed(pygame.SRCALPHA, 16, (0xF000, 0xF00, 0xF0, 0xF)),
    "ARGB1555": packed(pygame.SRCALPHA, 16, (0x7C00, 0x3E0, 0x1F, 0x8000)),
    "RGB565 subsurface": subsurface_of(packed(0, 16)),
    "INDEX8 subsurface": subsurface_of(index8),
}

CALLS = {
    "rect": lambda s, c: draw.rect(s, c, (3.25, 2.5, 30.5, 21.75), 0, 7),
    "rect outline": lambda s, c: draw.rect(s, c, (1.5, 1, 35, 26), 3.5, (9, 5)),
    "rect on whole pixels": lambda s, c: draw.rect(s, c, (4, 3, 20, 12)),
    "circle": lambda s, c: draw.circle(s, c, (19.5, 14.25), 12.5),
    "ring, two quarters": lambda s, c: draw.circle(s, c, (20, 15), 13, 4, True, False, True, False),
    "ellipse outline": lambda s, c: draw.ellipse(s, c, (2.5, 4, 34, 19.5), 2.25),
    "ellipse past the edges": lambda s, c: draw.ellipse(s, c, (-9.5, -6, 60, 43)),
    "shadow past the edges": lambda s, c: draw.shadow(s, c, (6.5, 5, 26, 18), 6, 1.5, (8, 5)),
    "rect with a border": lambda s, c: draw.rect(s, c, (3.25, 2.5, 30.5, 21.75), 2.5, 7, border_color=(250, 240, 10, 180)),
    "gradient circle": lambda s, c: draw.circle(s, draw.RadialGradient((19, 14), 12, [c, (0, 40, 250, 90)]), (19.5, 14.25), 12.5),
}

COLORS = [(250, 120, 30), (20, 200, 90, 128), (255, 255, 255, 9)]


def pixel_values(surface):
    """The surface's pixel values, indexed [y, x]."""
    return np.array(surface.get_view("2")).T.astype(np.int64)


def expected_pixels(surface, call, color):
    """The pixel values and Rect of `call` painted into a 32-bit copy of `surface` and mapped back."""
    values = pixel_values(surface)
    has_alpha = surface.get_masks()[3] != 0
    copy = pygame.Surface(surface.get_size(), pygame.SRCALPHA if has_alpha else 0, 32)
    colors = {int(v): tuple(surface.unmap_rgb(int(v))) for v in np.unique(values)}
    read = np.array([[colors[int(v)] for v in row] for row in values], np.uint8)  # [y, x, rgba]
    pygame.surfarray.pixels3d(copy)[:] = read[..., :3].transpose(1, 0, 2)
    if has_alpha:
        pygame.surfarray.pixels_alpha(copy)[:] = read[..., 3].T
    copy.set_clip(surface.get_clip())
    changed = call(copy, color)
    painted = np.dstack([pygame.surfarray.array3d(copy).transpose(1, 0, 2),
                         pygame.surfarray.array_alpha(copy).T if has_alpha else np.full(values.shape, 255)])
    want = values.copy()
    if not has_alpha:
        read[..., 3] = 255
    for y, x in zip(*np.nonzero((painted != read).any(axis=2))):
        want[y, x] = surface.map_rgb(tuple(int(c) for c in painted[y, x]))
    return want, changed


@pytest.mark.parametrize("name", FORMATS)
def test_pixels_are_the_32_bit_painting_mapped_back(name):
    for k, (shape, call) in enumerate(CALLS.items()):
        for color in COLORS:
            surface = FORMATS[name](seed=k)
            want, want_rect = expected_pixels(surface, call, color)
            assert call(surface, color) == want_rect, shape
            got = pixel_values(surface)
            assert (got == want).all(), f"{shape}, {color}: {(got != want).sum()} pixels differ"
            if surface.get_bitsize() == 8 and not any(surface.get_masks()):
                assert got.max() < len(surface.get_palette())


@pytest.mark.parametrize("name", ["INDEX8", "RGB565", "ARGB4444"])
def test_nothing_is_written_outside_the_clip_rect(name):
    surface = FORMATS[name](seed=7)
    clip = pygame.Rect(7, 5, 21, 13)
    surface.set_clip(clip)
    before = pixel_values(surface)
    want, _ = expected_pixels(surface, CALLS["ellipse past the edges"], (255, 255, 255, 200))
    assert draw.ellipse(surface, (255, 255, 255, 200), (-9.5, -6, 60, 43)) == clip
    after = pixel_values(surface)
    outside = np.ones(before.shape, bool)
    outside[5:18, 7:28] = False
    assert (after[outside] == before[outside]).all()
    assert (after[~outside] != before[~outside]).any()
    assert (after == want).all()


@pytest.mark.parametrize("name", ["INDEX8", "INDEX8 short palette", "XRGB1555", "ARGB1555"])
def test_a_mapped_int_colour_is_read_as_unmap_rgb_reads_it(name):
    # Past the palette, an index reads as opaque black; an int wider than the pixel keeps the
    # bits its masks select.
    for mapped in (0, 5, 200, 300, 0x12345, 0xFFFFFFFF):
        by_int, by_colour = FORMATS[name](seed=1), FORMATS[name](seed=1)
        draw.circle(by_int, mapped, (20, 15), 9.5)
        draw.circle(by_colour, by_int.unmap_rgb(mapped), (20, 15), 9.5)
        assert (pixel_values(by_int) == pixel_values(by_colour)).all(), hex(mapped)


def test_translucent_paint_over_transparent_keeps_its_colour():
    surface = pygame.Surface((20, 20), pygame.SRCALPHA, 16)
    surface.fill((0, 0, 0, 0))
    draw.circle(surface, (255, 136, 0, 204), (10.5, 10.25), 7.6)
    inside = surface.get_at((10, 10))
    assert tuple(inside) == (255, 136, 0, 204)
    edge = [surface.get_at((x, 10)) for x in range(20) if 0 < surface.get_at((x, 10)).a < 204]
    assert edge and all(tuple(c)[:3] == (255, 136, 0) for c in edge), "dark fringes"


def test_channels_wider_than_a_byte_are_refused():
    masks = (0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)
    surface = pygame.Surface((5, 5), pygame.SRCALPHA, 32, masks)
    before = surface.get_buffer().raw
    with pytest.raises(ValueError, match=r"^surface pixel format is not supported: channel masks \(0x3ff00000, "
                                         r"0xffc00, 0x3ff, 0xc0000000\) must each be one run of 1 to 8 bits$"):
        draw.rect(surface, (1, 2, 3), (0, 0, 5, 5))
    assert surface.get_buffer().raw == before
    assert not surface.get_locked()
    assert_no_leak(raises(ValueError, None, draw.circle, surface, (1, 2, 3), (2, 2), 2), watch=[surface])


@pytest.mark.parametrize("name", ["INDEX8", "RGB565", "ARGB4444"])
def test_drawing_leaves_nothing_behind(name):
    surface = FORMATS[name](seed=2)
    assert_no_leak(lambda: draw.rect(surface, (1, 2, 3, 200), (1.5, 1, 30, 20), 2, 5), watch=[surface])
