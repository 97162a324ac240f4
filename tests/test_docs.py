"""The documentation holds: its links lead somewhere, its Python examples run, and its pictures
are what the package draws today (`make docs` redraws them)."""
import re
import sys
from pathlib import Path

import pygame
import pytest

ROOT = Path(__file__).parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import render_docs  # noqa: E402

PAGES = [ROOT / "README.md", ROOT / "CHANGELOG.md", *sorted((ROOT / "docs").glob("*.md"))]
LINK = re.compile(r"\]\(([^)\s]+)\)")


def local_links(page):
    for target in LINK.findall(page.read_text()):
        if not re.match(r"[a-z]+:", target) and not target.startswith("#"):
            yield target.split("#")[0]


@pytest.mark.parametrize("page", PAGES, ids=lambda p: p.name)
def test_every_local_link_and_picture_exists(page):
    missing = [t for t in local_links(page) if not (page.parent / t).exists()]
    assert missing == []


def python_blocks():
    for page in PAGES:
        for index, block in enumerate(re.findall(r"```python\n(.*?)```", page.read_text(), re.S)):
            yield pytest.param(block, id=f"{page.name}-{index}")


@pytest.mark.parametrize("block", list(python_blocks()))
def test_python_examples_run(block):
    exec(compile(block, "<example>", "exec"), {"__name__": "example"})


def pixels(path):
    image = pygame.image.load(str(path))
    return image.get_size(), pygame.image.tobytes(image, "RGB")


def test_the_pictures_are_what_the_package_draws(tmp_path):
    drawn = render_docs.render(tmp_path)
    committed = sorted((ROOT / "docs" / "images").glob("*.png"))
    assert sorted(p.name for p in drawn) == [p.name for p in committed]
    stale = [p.name for p in drawn if pixels(p) != pixels(ROOT / "docs" / "images" / p.name)]
    assert stale == [], "run `make docs` to redraw these pictures"


def test_every_picture_is_shown_on_a_page():
    shown = {Path(t).name for page in PAGES for t in local_links(page) if t.endswith(".png")}
    assert set(render_docs.PICTURES) <= shown
