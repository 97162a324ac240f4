"""The demo: `python -m vestra_ui.fast.shapes` draws the gallery headless and writes a PNG whose
pixels show the shapes composited on the checkerboard."""

import os
import subprocess
import sys

import pygame
import pytest

from vestra_ui.fast.shapes import __main__ as demo
from vestra_ui.fast.shapes.demo import gallery

CHECKER = {gallery.CHECKER_LIGHT, gallery.CHECKER_DARK}


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    """The PNG written by a headless run with --show, and what the run printed."""
    path = tmp_path_factory.mktemp("demo") / "gallery.png"
    env = os.environ | {"SDL_VIDEODRIVER": "dummy"}
    run = subprocess.run(
        [sys.executable, "-m", "vestra_ui.fast.shapes", "-o", str(path), "--show"],
        env=env, capture_output=True, text=True, timeout=120,
    )
    assert run.returncode == 0, run.stderr
    return pygame.image.load(str(path)), run.stdout


@pytest.fixture(scope="module")
def placed():
    return {p.sample.label: p.rect for p in gallery.build_gallery().placed}


def rgb(page, point):
    return tuple(page.get_at(point))[:3]


def test_headless_show_says_there_is_no_display_and_still_writes(written):
    page, stdout = written
    assert "no display available" in stdout
    assert page.get_size() == gallery.build_gallery().page.get_size()


def test_opaque_shapes_cover_their_centre_and_corners_follow_the_radius(written, placed):
    page, _ = written
    square, pill = placed["radius 0"], placed["radius 28 (half height)"]
    assert rgb(page, square.center) == gallery.BLUE
    assert rgb(page, square.topleft) == gallery.BLUE  # radius 0: the corner pixel is filled
    assert rgb(page, pill.center) == gallery.BLUE
    assert rgb(page, pill.topleft) in CHECKER  # far outside the round end
    # Along a straight edge the outermost pixel is half covered: a blend, neither colour.
    edge = rgb(page, (pill.centerx, pill.top))
    assert edge != gallery.BLUE and edge not in CHECKER


def test_partial_alpha_blends_with_the_checkerboard(written, placed):
    page, _ = written
    # Same shape size, same place in its tile: the alpha-0 sample shows the bare checkerboard.
    background = rgb(page, placed["filled, alpha 0"].center)
    assert background in CHECKER
    half = rgb(page, placed["filled, alpha 128"].center)
    red = (230, 60, 70)
    for got, fg, bg in zip(half, red, background):
        assert abs(got - (fg * 128 + bg * 127) / 255) <= 2
    assert rgb(page, placed["outline 4, alpha 0"].midtop) in CHECKER


def test_outline_leaves_the_middle_clear(written, placed):
    page, _ = written
    frame = placed["width 2"]
    assert rgb(page, frame.center) in CHECKER
    assert rgb(page, (frame.centerx, frame.top + 1)) == gallery.INK


def test_scale_magnifies_pixels_without_smoothing(tmp_path):
    path = tmp_path / "big.png"
    assert demo.main(["-o", str(path), "--scale", "3"]) == 0
    big = pygame.image.load(str(path))
    page = gallery.build_gallery().page
    assert big.get_size() == (page.get_width() * 3, page.get_height() * 3)
    rect = gallery.build_gallery().placed[2].rect  # a pill: anti-aliased edges to smear
    for x in range(rect.left, rect.left + 12):
        y = rect.centery - 8
        assert all(big.get_at((3 * x + dx, 3 * y + dy)) == page.get_at((x, y)) for dx in range(3) for dy in range(3))


def test_bad_scale_is_refused(capsys):
    with pytest.raises(SystemExit):
        demo.main(["--scale", "0"])
    assert "scale must be a whole number from 1 to 16, got 0" in capsys.readouterr().err


def test_without_fonts_the_gallery_is_drawn_unlabelled(monkeypatch, tmp_path, capsys):
    labelled = gallery.build_gallery()

    def no_font(*args):
        raise NotImplementedError("font module not available")

    monkeypatch.setattr(pygame.font, "Font", no_font)
    bare = gallery.build_gallery()
    assert not bare.labelled and labelled.labelled
    assert bare.page.get_size() == labelled.page.get_size()
    title = pygame.Rect(gallery.MARGIN, gallery.MARGIN, 400, 30)
    assert {tuple(bare.page.get_at(p))[:3] for p in [title.center, title.midleft]} == {gallery.PAGE}
    assert demo.main(["-o", str(tmp_path / "bare.png")]) == 0
    assert "drawn without labels" in capsys.readouterr().err
