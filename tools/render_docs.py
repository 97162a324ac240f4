"""Draws the pictures of docs/api.md and the README with the package itself:
python tools/render_docs.py [OUT_DIR] (default docs/images), which `make docs` runs.

Each picture is a row of panels without text (the pages say what each panel shows), so that it
comes out the same under pygame and pygame-ce. A close-up is composited at its true size and
then magnified, so every enlarged block is one pixel as drawing made it. To add a picture for a
new function, write a function that returns its surface and name it in PICTURES.
"""

from __future__ import annotations

import os
import sys
from collections.abc import Callable
from pathlib import Path

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import pygame  # noqa: E402

from vestra_ui.fast.shapes import draw, rounded_rect, rounded_rect_outline  # noqa: E402
from vestra_ui.fast.shapes.demo.gallery import checkerboard, magnify  # noqa: E402

PAGE = (28, 30, 36)
BLUE = (52, 120, 246)
RED = (230, 60, 70)
INK = (22, 30, 64)
GAP = 12

DOCS_IMAGES = Path(__file__).resolve().parent.parent / "docs" / "images"


def row(*panels: pygame.Surface) -> pygame.Surface:
    """The panels side by side on the page colour, tops aligned, GAP apart and around."""
    width = sum(p.get_width() for p in panels) + GAP * (len(panels) + 1)
    height = max(p.get_height() for p in panels) + 2 * GAP
    page = pygame.Surface((width, height))
    page.fill(PAGE)
    x = GAP
    for panel in panels:
        page.blit(panel, (x, GAP))
        x += panel.get_width() + GAP
    return page


def on_tile(shape: pygame.Surface, size: tuple[int, int], zoom: int = 1) -> pygame.Surface:
    """A new surface's shape centred on a checkerboard, then magnified `zoom` times."""
    tile = checkerboard(size, 2 if zoom > 1 else 8)
    tile.blit(shape, shape.get_rect(center=tile.get_rect().center))
    return magnify(tile, zoom)


def painted(size: tuple[int, int], paint: Callable[[pygame.Surface], object], zoom: int = 1) -> pygame.Surface:
    """`paint` straight onto a checkerboard of `size`, then magnified `zoom` times."""
    tile = checkerboard(size, 2 if zoom > 1 else 8)
    paint(tile)
    return magnify(tile, zoom)


def draw_rect() -> pygame.Surface:
    """The same call, x4: pygame.draw.rect (aliased), then draw.rect (anti-aliased)."""
    def call(rect_function: Callable[..., object]) -> Callable[[pygame.Surface], object]:
        return lambda target: rect_function(target, BLUE, (3, 3, 42, 18), 0, 8)

    return row(painted((48, 24), call(pygame.draw.rect), 4), painted((48, 24), call(draw.rect), 4))


def _quarter_steps(target: pygame.Surface) -> None:
    for k in range(4):
        draw.rect(target, INK, (2 + 6.25 * k, 2.5, 3.5, 11), 0, 1.5)


def draw_rect_forms() -> pygame.Surface:
    """draw.rect's forms: an outline 2.5 wide, radii per corner, alpha 128, quarter-pixel steps."""
    return row(
        painted((112, 56), lambda t: draw.rect(t, INK, (4.5, 4.5, 103, 47), 2.5, 16, border_bottom_left_radius=0)),
        painted((112, 56), lambda t: draw.rect(t, BLUE, (4, 4, 104, 48), 0, 0, 0, 24, 8, -1)),
        painted((112, 56), lambda t: draw.rect(t, (*RED, 128), (8.5, 8.5, 95, 39), 0, 14)),
        painted((28, 16), _quarter_steps, 4),
    )


def _thin_features(target: pygame.Surface) -> None:
    draw.rect(target, INK, (2.5, 2.5, 7, 7))  # a square corner on a pixel centre: a quarter of it
    draw.rect(target, INK, (12.4, 2, 0.25, 10))  # a 0.25 px bar: a quarter of each pixel
    draw.rect(target, INK, (16.25, 6.25, 0.5, 0.5))  # a 0.5 px dot


def draw_circle_ellipse() -> pygame.Surface:
    """draw.circle and draw.ellipse: a disc, a ring 2.5 wide, two quarters, an ellipse outline,
    elliptical corners, and x4 a fractional square corner, a 0.25 px bar and a 0.5 px dot."""
    return row(
        painted((72, 56), lambda t: draw.circle(t, BLUE, (36, 28), 24)),
        painted((72, 56), lambda t: draw.circle(t, INK, (36.5, 28.25), 22.5, 2.5)),
        painted((72, 56), lambda t: draw.circle(t, RED, (36, 28), 24, 0, True, False, True, False)),
        painted((112, 56), lambda t: draw.ellipse(t, INK, (4.5, 6.25, 103, 43.5), 3)),
        painted((112, 56), lambda t: draw.rect(t, BLUE, (4, 4, 104, 48), 0, (40, 14))),
        painted((20, 14), _thin_features, 4),
    )


def rounded_rect_radii() -> pygame.Surface:
    """rounded_rect((112, 56), radius, ...) for radius 0, 6, 28 and 999, and alpha 128."""
    return row(
        *(on_tile(rounded_rect((112, 56), radius, BLUE), (128, 72)) for radius in (0, 6, 28, 999)),
        on_tile(rounded_rect((112, 56), 14, (*RED, 128)), (128, 72)),
    )


def rounded_rect_outline_widths() -> pygame.Surface:
    """rounded_rect_outline((112, 56), 12, width, ...) for width 0.5, 1, 2.5 and 28, and a
    close-up x6 of an 18 x 10 outline of width 1, radius 4."""
    return row(
        *(on_tile(rounded_rect_outline((112, 56), 12, width, INK), (128, 72)) for width in (0.5, 1, 2.5, 28)),
        on_tile(rounded_rect_outline((18, 10), 4, 1, INK), (24, 12), 6),
    )


def _button(target: pygame.Surface) -> None:
    face = (10, 10, 92, 34)
    draw.shadow(target, (0, 0, 0, 140), (10, 14, 92, 34), 6, 0, 10)
    draw.rect(target, draw.LinearGradient((0, 10), (0, 44), [(96, 150, 255), (36, 84, 200)]), face, 2, 10,
              border_color=(18, 40, 110))


def _copied_hole(target: pygame.Surface) -> None:
    draw.rect(target, (*RED, 255), (4, 4, 104, 48), 0, 12)
    draw.rect(target, (0, 0, 0, 0), (22.5, 16.5, 67, 23), 0, 10, blend="copy")


def draw_paints() -> pygame.Surface:
    """The paints of a widget: a button's shadow, vertical gradient and border; a translucent card
    with its border blended in one pass; a horizontal gradient pill; a hole punched with "copy"."""
    def clear(paint: Callable[[pygame.Surface], object]) -> pygame.Surface:
        target = pygame.Surface((112, 56), pygame.SRCALPHA)
        paint(target)
        return on_tile(target, (128, 72))

    pill = draw.LinearGradient((4, 0), (108, 0), [(255, 120, 60), (230, 40, 150), (120, 60, 240)])
    return row(
        clear(_button),
        clear(lambda t: draw.rect(t, (255, 255, 255, 110), (6.5, 6.5, 99, 43), 3, 12, border_color=(*INK, 200))),
        clear(lambda t: draw.rect(t, pill, (4, 8, 104, 40), 0, 56)),
        clear(_copied_hole),
    )


PICTURES: dict[str, Callable[[], pygame.Surface]] = {
    "draw_paints.png": draw_paints,
    "draw_rect.png": draw_rect,
    "draw_rect_forms.png": draw_rect_forms,
    "draw_circle_ellipse.png": draw_circle_ellipse,
    "rounded_rect.png": rounded_rect_radii,
    "rounded_rect_outline.png": rounded_rect_outline_widths,
}


def render(out_dir: Path) -> list[Path]:
    """Draw every picture into `out_dir` and return the files written."""
    out_dir.mkdir(parents=True, exist_ok=True)
    written = []
    for name, picture in PICTURES.items():
        path = out_dir / name
        pygame.image.save(picture(), str(path))
        written.append(path)
    return written


def main(argv: list[str]) -> int:
    out_dir = Path(argv[1]) if len(argv) > 1 else DOCS_IMAGES
    for path in render(out_dir):
        print(f"wrote {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
