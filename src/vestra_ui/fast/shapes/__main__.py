"""python -m vestra_ui.fast.shapes [-o PATH] [--scale N] [--show]: draw the gallery to a PNG."""

from __future__ import annotations

import argparse
import sys

import pygame

from .demo.gallery import build_gallery, magnify
from .demo.window import display_driver, show


def _scale(text: str) -> int:
    # Refuse with the message itself: a ValueError here would make argparse name this function.
    try:
        value = int(text)
    except ValueError:
        value = 0
    if not 1 <= value <= 16:
        raise argparse.ArgumentTypeError(f"scale must be a whole number from 1 to 16, got {text}")
    return value


def parse_args(argv: list[str] | None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python -m vestra_ui.fast.shapes",
        description="Draw a gallery of anti-aliased rounded rectangles and save it as a PNG.",
    )
    parser.add_argument("-o", "--output", default="shapes.png", help="PNG to write (default: %(default)s)")
    parser.add_argument("--scale", type=_scale, default=1, help="magnify pixels N times, unsmoothed")
    parser.add_argument("--show", action="store_true", help="also open a window with the gallery")
    parser.add_argument(
        "--no-labels", dest="labels", action="store_false",
        help="leave the text out (text rendering differs between font library versions)",
    )
    return parser.parse_args(argv)


def main(argv: list[str] | None = None) -> int:
    args = parse_args(argv)
    gallery = build_gallery(labels=args.labels)
    if args.labels and not gallery.labelled:
        print("pygame has no font support here; the gallery is drawn without labels", file=sys.stderr)
    page = magnify(gallery.page, args.scale)
    pygame.image.save(page, args.output)
    print(f"wrote {args.output} ({page.get_width()} x {page.get_height()})")
    if args.show:
        if display_driver() is None:
            print("no display available, so no window; the gallery is in " + args.output)
        else:
            show(page, "vestra_ui.fast.shapes gallery")
    return 0


if __name__ == "__main__":
    sys.exit(main())
