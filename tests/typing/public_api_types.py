"""What the stubs accept and refuse, for `make typecheck` (mypy and basedpyright, not pytest).

Each refused call carries `# type: ignore[arg-type]`: both checkers report an ignore that
suppresses nothing, so a call marked here that the stubs let through fails the check.
"""

import numpy as np
import pygame

from vestra_ui.fast.shapes import ColorLike, SizeLike, rounded_rect, rounded_rect_outline

size: SizeLike = (120, 40)
color: ColorLike = "white"

# Accepted: the forms pygame code has at hand.
surfaces: list[pygame.Surface] = [
    rounded_rect((120, 40), 8, (40, 120, 220)),
    rounded_rect([64.0, 24.0], 999.5, (255, 255, 255, 96)),
    rounded_rect(pygame.Rect(10, 10, 120, 40), 8, "white"),
    rounded_rect(pygame.Vector2(20, 12), 4, pygame.Color(1, 2, 3)),
    rounded_rect(np.array([20, 12]), 4, np.array([1, 2, 3], dtype=np.uint8)),
    rounded_rect_outline(size, 8, 2, color),
    rounded_rect_outline(size=(10, 10), radius=2, width=1.5, color=[1, 2, 3]),
]

# Refused: these raise at run time, and the stubs say so.
rounded_rect((120, 40, 3), 8, "white")  # type: ignore[arg-type]
rounded_rect((120, 40), 8, (1, 2, 3, 4, 5))  # type: ignore[arg-type]
rounded_rect((120, 40), 8, (1, 2))  # type: ignore[arg-type]
rounded_rect("120x40", 8, "white")  # type: ignore[arg-type]
rounded_rect((120, 40), "8", "white")  # type: ignore[arg-type]
rounded_rect((120, 40), 8, 0xFFFFFF)  # type: ignore[arg-type]
rounded_rect_outline((120, 40), 8, "2", "white")  # type: ignore[arg-type]
rounded_rect_outline((120, 40), 8, 2, (0.5, 0, 0))  # type: ignore[arg-type]
