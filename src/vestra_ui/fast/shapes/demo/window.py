"""Show a picture in a pygame window until it is closed, where there is a screen to show it on."""

from __future__ import annotations

import pygame

# SDL drivers that accept a window but put nothing on a screen.
_HEADLESS_DRIVERS = {"dummy", "offscreen", "evdev"}


def display_driver() -> str | None:
    """The video driver in use, or None where no display can be opened."""
    try:
        pygame.display.init()
    except pygame.error:
        return None
    driver = pygame.display.get_driver()
    if driver in _HEADLESS_DRIVERS:
        pygame.display.quit()
        return None
    return driver


def show(picture: pygame.Surface, title: str) -> None:
    """Open a window with the picture; Escape, Q or closing the window ends it."""
    screen = pygame.display.set_mode(picture.get_size())
    pygame.display.set_caption(title)
    screen.blit(picture, (0, 0))
    pygame.display.flip()
    clock = pygame.time.Clock()
    while True:
        for event in pygame.event.get():
            if event.type == pygame.QUIT or (
                event.type == pygame.KEYDOWN and event.key in (pygame.K_ESCAPE, pygame.K_q)
            ):
                pygame.display.quit()
                return
        clock.tick(30)
