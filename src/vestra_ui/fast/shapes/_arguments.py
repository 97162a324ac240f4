"""The argument types of the public drawing functions, for annotations at run time.

The functions themselves read their arguments natively (the `_public` extension); the stubs in
`__init__.pyi` say precisely what they take.
"""

from __future__ import annotations

from collections.abc import Sequence

import pygame

SizeLike = Sequence[float] | pygame.Rect
ColorLike = pygame.Color | str | Sequence[int]
