"""What the stubs of `draw` and the package's namespace accept and refuse, for `make typecheck`
(mypy and basedpyright, not pytest).

Each refused call carries `# type: ignore[...]`: both checkers report an ignore that suppresses
nothing, so a call marked here that the stubs let through fails the check.
"""

import numpy as np
import pygame

import vestra_ui
import vestra_ui.fast.shapes as shapes
from vestra_ui.fast.shapes import ColorLike, RectLike, draw, rounded_rect

screen = pygame.Surface((64, 48))
version: str = vestra_ui.__version__


class Button(pygame.sprite.Sprite):
    def __init__(self) -> None:
        super().__init__()
        self.rect = pygame.Rect(2, 2, 20, 10)


class Frame:
    def rect(self) -> tuple[float, float, float, float]:
        return (1.5, 1.5, 8, 8)


# One colour alias serves draw and the public functions.
color: ColorLike = (40, 120, 220)
where: RectLike = ((1, 2), (30, 20))
rounded_rect((8, 8), 2, color)

# Accepted: the forms pygame.draw.rect takes, with fractions.
changed: list[pygame.Rect] = [
    draw.rect(screen, color, where),
    shapes.draw.rect(screen, "gold", pygame.Rect(0, 0, 10, 10), 2, 4),
    draw.rect(screen, (255, 255, 255, 96), (20.5, 14.25, 20, 8), 2.5, 3.5),
    draw.rect(screen, pygame.Color(1, 2, 3), [1.0, 2.0, 3.0, 4.0]),
    draw.rect(screen, [1, 2, 3], (pygame.Vector2(1, 2), (3, 4))),
    draw.rect(screen, screen.map_rgb((9, 9, 9)), np.array([0, 0, 5, 5])),
    draw.rect(screen, np.array([1, 2, 3], dtype=np.uint8), Button()),
    draw.rect(screen, color, Frame(), border_top_left_radius=4, border_bottom_right_radius=0.5),
    draw.rect(surface=screen, color=color, rect=where, width=1, border_radius=2),
    draw.rect(screen, color, where, 0, (12, 4), blend="copy"),
    draw.circle(screen, color, (10.5, 8), 6.25, 1.5, draw_top_left=True, blend="premultiplied"),
    draw.ellipse(screen, (0, 0, 0, 0), where, blend="copy"),
    draw.line(screen, color, (1.5, 2), pygame.Vector2(30, 20), 2.5),
    draw.lines(screen, color, True, [(1, 2), (30, 20), (5, 25)], 1.5, blend="copy"),
    draw.polygon(screen, color, [(1, 2), (30, 20), (5, 25)]),
    draw.aaline(screen, color, (1, 2), (30, 20)),
    draw.aalines(screen, color, False, [(1, 2), (30, 20)], blend_mode="copy"),
    draw.arc(screen, color, where, 0.25, 3.5, 2.5),
    draw.shadow(screen, (0, 0, 0, 90), where, 12, -1.5, (8, 4), border_top_left_radius=0, blend="copy"),
]

# Refused: these raise at run time, and the stubs say so.
draw.rect(screen, color, (1, 2, 3))  # type: ignore[arg-type]
draw.rect(screen, color, (1, 2, 3, 4, 5))  # type: ignore[arg-type]
draw.rect(screen, color, ((1, 2), (3, 4), (5, 6)))  # type: ignore[arg-type]
draw.rect(screen, color, "0 0 4 4")  # type: ignore[arg-type]
draw.rect(screen, (1, 2), (0, 0, 4, 4))  # type: ignore[arg-type]
draw.rect(screen, (1, 2, 3, 4, 5), (0, 0, 4, 4))  # type: ignore[arg-type]
draw.rect(screen, (0.5, 0, 0), (0, 0, 4, 4))  # type: ignore[arg-type]
draw.rect(screen, color, (0, 0, 4, 4), "2")  # type: ignore[arg-type]
draw.rect(screen, color, (0, 0, 4, 4), border_radius=None)  # type: ignore[arg-type]
draw.rect(np.zeros((4, 4, 3)), color, (0, 0, 4, 4))  # type: ignore[arg-type]
draw.rect(screen, color, (0, 0, 4, 4), colour=color)  # type: ignore[call-arg]
draw.rect(screen, color, (0, 0, 4, 4), blend="add")  # type: ignore[arg-type]
draw.polygon(screen, color, [(1, 2), (30, 20)], "2")  # type: ignore[arg-type]
draw.ellipse(screen, color, where, 0, "copy")  # type: ignore[call-arg]
draw.shadow(screen, color, where)  # type: ignore[call-arg]
# A mapped int is a colour for draw alone: the public functions refuse it.
rounded_rect((8, 8), 2, 0xFFFFFF)  # type: ignore[arg-type]
