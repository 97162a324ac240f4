"""The demo gallery: every kind of rounded rectangle the module draws, labelled, on one page.

Each shape sits on a checkerboard tile, so that its anti-aliased edges and partial alpha show
against two greys. `build_gallery` returns the page, where each shape went on it, and whether
the labels could be drawn.
"""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass
from typing import TYPE_CHECKING

import pygame

from .. import draw, rounded_rect, rounded_rect_outline

if TYPE_CHECKING:
    from .. import ColorLike

PAGE = (28, 30, 36)
TITLE = (236, 238, 242)
TEXT = (196, 200, 210)
MUTED = (130, 136, 150)
CHECKER_LIGHT = (208, 208, 212)
CHECKER_DARK = (150, 150, 158)
CHECKER_SQUARE = 8

SHAPE = (112, 56)
TILE = (128, 72)  # whole checker squares, so every tile starts with the same square
CELL_W, LABEL_H = 148, 34
MARGIN, HEADING_H, SECTION_GAP = 20, 26, 10
COLUMNS = 5
ZOOM = 6  # the close-up row shows its few pixels this many times larger

BLUE = (52, 120, 246)
INK = (22, 30, 64)  # outlines: dark, so that their faint anti-aliased edges show on the greys


@dataclass(frozen=True)
class Sample:
    """One shape on the page: how it is drawn and its label."""

    label: str
    draw: Callable[[], pygame.Surface]
    zoom: int = 1


@dataclass(frozen=True)
class Placed:
    """Where a sample's shape landed on the page (before any magnification)."""

    sample: Sample
    rect: pygame.Rect


@dataclass(frozen=True)
class Gallery:
    page: pygame.Surface
    placed: list[Placed]
    labelled: bool  # False where fonts were unavailable or labels not asked for


def _filled(size: tuple[int, int], radius: float, color: ColorLike) -> Callable[[], pygame.Surface]:
    return lambda: rounded_rect(size, radius, color)


def _outline(
    size: tuple[int, int], radius: float, width: float, color: ColorLike
) -> Callable[[], pygame.Surface]:
    return lambda: rounded_rect_outline(size, radius, width, color)


def _painted(size: tuple[int, int], paint: Callable[[pygame.Surface], object],
             transparent: bool = False) -> Callable[[], pygame.Surface]:
    """`draw.rect` straight onto a surface of `size`: a checkerboard (opaque), or a transparent
    per-pixel-alpha surface that the tile then shows through."""

    def make() -> pygame.Surface:
        if transparent:
            target = pygame.Surface(size, pygame.SRCALPHA)
        else:
            target = checkerboard(size, CHECKER_SQUARE // 4 if size[0] < 40 else CHECKER_SQUARE)
        paint(target)
        return target

    return make


def _stepped(target: pygame.Surface) -> None:
    # The same bar four times, each a quarter pixel further right: edges move smoothly.
    for k in range(4):
        draw.rect(target, INK, (1 + 4.25 * k, 1.5, 2.5, 7), 0, 1)


def _draw_section() -> list[Sample]:
    w, h = SHAPE
    return [
        Sample("per-corner radii", _painted(SHAPE, lambda t: draw.rect(
            t, BLUE, (2, 2, w - 4, h - 4), 0, 0, 0, 24, 8, -1))),
        Sample("outline 2.5, corners", _painted(SHAPE, lambda t: draw.rect(
            t, INK, (2.5, 2.5, w - 5, h - 5), 2.5, 16, border_bottom_left_radius=0))),
        Sample("0.25 px steps", _painted((18, 10), _stepped), ZOOM),
        Sample("128 onto opaque", _painted(SHAPE, lambda t: draw.rect(
            t, (230, 60, 70, 128), (6.5, 6.5, w - 13, h - 13), 0, 14))),
        Sample("128 onto clear", _painted(SHAPE, lambda t: draw.rect(
            t, (230, 60, 70, 128), (6.5, 6.5, w - 13, h - 13), 0, 14), transparent=True)),
    ]


def _thin(target: pygame.Surface) -> None:
    # A square corner on a pixel centre (a quarter of that pixel), a 0.25 px bar and a 0.5 px dot:
    # each pixel lights only the area the shape covers (on plain paper, to be seen).
    target.fill((236, 236, 240))
    draw.rect(target, INK, (1.5, 1.5, 6, 7))
    draw.rect(target, INK, (10.4, 1, 0.25, 8))
    draw.rect(target, INK, (14.25, 4.25, 0.5, 0.5))


def _round_section() -> list[Sample]:
    w, h = SHAPE
    return [
        Sample("draw.circle", _painted(SHAPE, lambda t: draw.circle(t, BLUE, (w / 2, h / 2), h / 2 - 3))),
        Sample("ring 2.5, two quarters", _painted(SHAPE, lambda t: draw.circle(
            t, INK, (w / 2, h / 2), h / 2 - 3, 2.5, True, False, True, False))),
        Sample("draw.ellipse, outline 3", _painted(SHAPE, lambda t: draw.ellipse(
            t, (230, 60, 70), (4.5, 4.25, w - 9, h - 8.5), 3))),
        Sample("elliptical corners", _painted(SHAPE, lambda t: draw.rect(
            t, BLUE, (3, 3, w - 6, h - 6), 0, (40, 16)))),
        Sample("corner, 0.25 bar, 0.5 dot", _painted((18, 10), _thin), ZOOM),
    ]


def _button(target: pygame.Surface) -> None:
    # A soft shadow, then the face: a vertical gradient with its border, in one call.
    w, h = target.get_size()
    face = (10, 10, w - 20, h - 22)
    draw.shadow(target, (0, 0, 0, 140), (face[0], face[1] + 4, face[2], face[3]), 6, 0, 10)
    gradient = draw.LinearGradient((0, face[1]), (0, face[1] + face[3]), [(96, 150, 255), (36, 84, 200)])
    draw.rect(target, gradient, face, 2, 10, border_color=(18, 40, 110))


def _card(target: pygame.Surface) -> None:
    # A translucent fill and its border blended once: no halo, no seam, the checkerboard through both.
    w, h = target.get_size()
    draw.rect(target, (255, 255, 255, 110), (6.5, 6.5, w - 13, h - 13), 3, 12, border_color=(22, 30, 64, 200))


def _hole(target: pygame.Surface) -> None:
    # A clear rounded hole punched through a per-pixel-alpha panel: each pixel moved to the
    # transparent colour by its coverage.
    w, h = target.get_size()
    draw.rect(target, (230, 60, 70), (4, 4, w - 8, h - 8), 0, 12)
    draw.rect(target, (0, 0, 0, 0), (22.5, 16.5, w - 45, h - 33), 0, 10, blend="copy")


def _widget_section() -> list[Sample]:
    w, h = SHAPE
    pill = draw.LinearGradient((4, 0), (w - 4, 0), [(255, 120, 60), (230, 40, 150), (120, 60, 240)])
    glow = draw.RadialGradient((w / 2, h / 2), h / 2 - 2, [(255, 250, 210), (255, 190, 40, 220), (255, 120, 0, 0)])
    return [
        Sample("shadow, gradient, border", _painted(SHAPE, _button, transparent=True)),
        Sample("gradient pill", _painted(SHAPE, lambda t: draw.rect(t, pill, (4, 8, w - 8, h - 16), 0, h))),
        Sample("translucent card", _painted(SHAPE, _card)),
        Sample("copy punches a hole", _painted(SHAPE, _hole, transparent=True)),
        Sample("radial, to clear", _painted(SHAPE, lambda t: draw.circle(t, glow, (w / 2, h / 2), h / 2 - 2))),
    ]


def sections() -> list[tuple[str, list[Sample]]]:
    """The gallery's rows: a heading and the samples under it."""
    half_height = SHAPE[1] // 2
    return [
        ("Filled: corner radius", [
            Sample("radius 0", _filled(SHAPE, 0, BLUE)),
            Sample("radius 6", _filled(SHAPE, 6, BLUE)),
            Sample(f"radius {half_height} (half height)", _filled(SHAPE, half_height, BLUE)),
            Sample("radius 999 (clamped)", _filled(SHAPE, 999, BLUE)),
            Sample("radius 20, 40 x 40", _filled((40, 40), 20, BLUE)),
        ]),
        ("Outlined: stroke width, radius 12", [
            Sample("width 0.5", _outline(SHAPE, 12, 0.5, INK)),
            Sample("width 1", _outline(SHAPE, 12, 1.0, INK)),
            Sample("width 2", _outline(SHAPE, 12, 2.0, INK)),
            Sample("width 5", _outline(SHAPE, 12, 5.0, INK)),
            Sample("width 16, radius 6", _outline(SHAPE, 6, 16.0, INK)),
        ]),
        ("Alpha", [
            Sample("filled, alpha 255", _filled(SHAPE, 14, (230, 60, 70, 255))),
            Sample("filled, alpha 128", _filled(SHAPE, 14, (230, 60, 70, 128))),
            Sample("filled, alpha 0", _filled(SHAPE, 14, (230, 60, 70, 0))),
            Sample("outline 4, alpha 128", _outline(SHAPE, 14, 4.0, (230, 60, 70, 128))),
            Sample("outline 4, alpha 0", _outline(SHAPE, 14, 4.0, (230, 60, 70, 0))),
        ]),
        ("Colours", [
            Sample("(255, 196, 0)", _filled(SHAPE, 10, (255, 196, 0))),
            Sample("(32, 178, 110)", _filled(SHAPE, 10, (32, 178, 110))),
            Sample("(150, 80, 230) outline 3", _outline(SHAPE, 10, 3.0, (150, 80, 230))),
            Sample("white, alpha 64", _filled(SHAPE, 10, (255, 255, 255, 64))),
            Sample("black, alpha 192", _filled(SHAPE, 10, (0, 0, 0, 192))),
        ]),
        (f"Edges up close: 18 x 10 pixels, radius 4, shown x{ZOOM}", [
            Sample("filled", _filled((18, 10), 4, BLUE), ZOOM),
            Sample("filled, alpha 128", _filled((18, 10), 4, (230, 60, 70, 128)), ZOOM),
            Sample("outline, width 2", _outline((18, 10), 4, 2.0, INK), ZOOM),
            Sample("outline, width 1", _outline((18, 10), 4, 1.0, INK), ZOOM),
            Sample("outline, width 0.5", _outline((18, 10), 4, 0.5, INK), ZOOM),
        ]),
        ("draw.rect straight onto a surface", _draw_section()),
        ("draw.circle, draw.ellipse, elliptical corners", _round_section()),
        ("Widgets: shadows, gradients, borders in one pass, copy", _widget_section()),
    ]


def checkerboard(size: tuple[int, int], square: int = CHECKER_SQUARE) -> pygame.Surface:
    tile = pygame.Surface(size)
    tile.fill(CHECKER_LIGHT)
    for y in range(0, size[1], square):
        for x in range((y // square) % 2 * square, size[0], 2 * square):
            tile.fill(CHECKER_DARK, (x, y, square, square))
    return tile


def _tile_with(sample: Sample) -> tuple[pygame.Surface, pygame.Rect]:
    """The sample composited on its checkerboard tile, and where its shape sits in the tile.

    A close-up is composited at its true size and only then magnified, so that each enlarged
    block shows one pixel exactly as blending made it.
    """
    shape = sample.draw()
    zoom = sample.zoom
    tile = checkerboard((TILE[0] // zoom, TILE[1] // zoom), CHECKER_SQUARE // 4 if zoom > 1 else CHECKER_SQUARE)
    rect = shape.get_rect(center=tile.get_rect().center)
    tile.blit(shape, rect)
    if zoom > 1:
        tile = magnify(tile, zoom)
        rect = pygame.Rect(rect.x * zoom, rect.y * zoom, rect.w * zoom, rect.h * zoom)
    return tile, rect


def load_font(size: int) -> pygame.font.Font | None:
    """pygame's default font, or None where pygame was built without font support."""
    try:
        pygame.font.init()
        return pygame.font.Font(None, size)
    except (ImportError, NotImplementedError, pygame.error, OSError):
        return None


def _text(page: pygame.Surface, font: pygame.font.Font | None, text: str,
          colour: tuple[int, int, int], centre_x: int | None, top: int, left: int = 0) -> None:
    if font is None:
        return
    image = font.render(text, True, colour)
    x = left if centre_x is None else centre_x - image.get_width() // 2
    page.blit(image, (x, top))


def build_gallery(labels: bool = True) -> Gallery:
    """Draw the page. Without `labels` (or without fonts) the layout stays the same, minus text."""
    font = load_font(19) if labels else None
    title_font = load_font(30) if font is not None else None
    rows = sections()
    width = 2 * MARGIN + COLUMNS * CELL_W
    title_h = 44
    height = MARGIN + title_h + sum(HEADING_H + TILE[1] + LABEL_H + SECTION_GAP for _ in rows) + MARGIN
    page = pygame.Surface((width, height))
    page.fill(PAGE)
    _text(page, title_font, "vestra_ui.fast.shapes: anti-aliased rounded rectangles", TITLE,
          None, MARGIN, MARGIN)
    placed: list[Placed] = []
    top = MARGIN + title_h
    for heading, samples in rows:
        _text(page, font, heading, MUTED, None, top + 4, MARGIN)
        top += HEADING_H
        for column, sample in enumerate(samples):
            tile, shape_rect = _tile_with(sample)
            tile_rect = tile.get_rect(midtop=(MARGIN + column * CELL_W + CELL_W // 2, top))
            page.blit(tile, tile_rect)
            placed.append(Placed(sample, shape_rect.move(tile_rect.topleft)))
            _text(page, font, sample.label, TEXT, tile_rect.centerx, top + TILE[1] + 7)
        top += TILE[1] + LABEL_H + SECTION_GAP
    return Gallery(page, placed, font is not None)


def magnify(surface: pygame.Surface, factor: int) -> pygame.Surface:
    """Enlarge by a whole factor with no smoothing, so that single pixels stay visible."""
    if factor == 1:
        return surface
    width, height = surface.get_size()
    return pygame.transform.scale(surface, (width * factor, height * factor))
