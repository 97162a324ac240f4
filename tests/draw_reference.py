"""A double-precision model of the draw functions, written from their stated rules with NumPy.

Coverage: pixel (i, j) covers the square [i, i+1] x [j, j+1], and its coverage is the area of that
square inside the shape, computed here in closed form, column by column: the shapes are convex
boxes whose corners are quarter-ellipses, so each column's slice of the shape lies between a top
function (the box's top, or a top corner's arc) and a bottom one, and the area inside a pixel is
the integral of min(bottom, j + 1) - max(top, j) where it is positive. Between the points where
an arc meets a row boundary, its corner's zone ends, or two curves cross, every term is a line
or one arc, whose integral is (u sqrt(1 - u^2) + asin u) / 2 scaled by the radii. An outline is
its shape less the part of the inset shape inside it. Blending is the stated integer arithmetic.

Arrays are indexed [x, y] as pygame.surfarray gives them.
"""
from __future__ import annotations

import math

import numpy as np

CORNERS = ("top_left", "top_right", "bottom_left", "bottom_right")
TL, TR, BL, BR = range(4)


def fit_radii(w, h, rx, ry):
    """Radii as drawn: a corner with either radius <= 0 is square, and all are scaled by one
    factor when a side is too short for its two corners (as CSS scales them)."""
    rx, ry = list(map(float, rx)), list(map(float, ry))
    for k in range(4):
        if rx[k] <= 0 or ry[k] <= 0:
            rx[k] = ry[k] = 0.0
    f = 1.0
    for side, total in ((w, rx[TL] + rx[TR]), (w, rx[BL] + rx[BR]), (h, ry[TL] + ry[BL]),
                        (h, ry[TR] + ry[BR])):
        if total > side:
            f = min(f, side / total)
    rx, ry = [v * f for v in rx], [v * f for v in ry]
    for k in range(4):  # a radius scaled below the smallest double is 0: a square corner
        if rx[k] <= 0 or ry[k] <= 0:
            rx[k] = ry[k] = 0.0
    return rx, ry, f < 1.0


def radii_of(w, h, border_radius=0, corners=(-1, -1, -1, -1)):
    """The four corner radii of draw.rect's arguments: a negative corner takes border_radius."""
    r = [float(border_radius if c < 0 else c) for c in corners]
    return fit_radii(w, h, r, r)[0]


class Arc:
    """y = cy + sign * ry * sqrt(1 - ((x - cx) / rx)^2) on [lo, hi]: a top corner's (sign -1)
    or a bottom corner's (sign +1) curve within its zone."""

    def __init__(self, cx, cy, rx, ry, sign, lo, hi):
        self.cx, self.cy, self.rx, self.ry, self.sign, self.lo, self.hi = cx, cy, rx, ry, sign, lo, hi

    def y(self, x):
        u = min(max((x - self.cx) / self.rx, -1.0), 1.0)
        return self.cy + self.sign * self.ry * math.sqrt(1.0 - u * u)

    def integral(self, a, b):
        def g(x):
            u = min(max((x - self.cx) / self.rx, -1.0), 1.0)
            return 0.5 * (u * math.sqrt(1.0 - u * u) + math.asin(u))
        return self.cy * (b - a) + self.sign * self.ry * self.rx * (g(b) - g(a))

    def crossings(self, level):
        """x where the curve meets y = level."""
        v = (level - self.cy) / self.ry
        if v * self.sign < 0 or abs(v) > 1:
            return []
        d = self.rx * math.sqrt(max(0.0, 1.0 - v * v))
        return [x for x in (self.cx - d, self.cx + d) if self.lo <= x <= self.hi]


class Convex:
    """The intersection of rounded boxes: x in [left, right], y between the largest top term
    and the smallest bottom term that apply at x."""

    def __init__(self, left, right, top, bottom, tops, bottoms):
        self.left, self.right, self.top, self.bottom = left, right, top, bottom
        self.tops, self.bottoms = tops, bottoms

    @staticmethod
    def box(left, top, right, bottom, rx, ry):
        tops, bottoms = [], []
        for k in range(4):
            if rx[k] <= 0:
                continue
            on_left = k in (TL, BL)
            cx = left + rx[k] if on_left else right - rx[k]
            lo, hi = (left, cx) if on_left else (cx, right)
            if k in (TL, TR):
                tops.append(Arc(cx, top + ry[k], rx[k], ry[k], -1.0, lo, hi))
            else:
                bottoms.append(Arc(cx, bottom - ry[k], rx[k], ry[k], 1.0, lo, hi))
        return Convex(left, right, top, bottom, tops, bottoms)

    def __and__(self, other):
        return Convex(max(self.left, other.left), min(self.right, other.right),
                      max(self.top, other.top), min(self.bottom, other.bottom),
                      self.tops + other.tops, self.bottoms + other.bottoms)

    def upper(self, x):
        """The top function at x and the term that gives it (None: the straight top)."""
        best, term = self.top, None
        for arc in self.tops:
            if arc.lo <= x <= arc.hi and arc.y(x) > best:
                best, term = arc.y(x), arc
        return best, term

    def lower(self, x):
        best, term = self.bottom, None
        for arc in self.bottoms:
            if arc.lo <= x <= arc.hi and arc.y(x) < best:
                best, term = arc.y(x), arc
        return best, term

    def area(self, size):
        """Exact area of each pixel's square inside the shape, as a (w, h) array."""
        sw, sh = size
        out = np.zeros((sw, sh))
        if not (self.left < self.right and self.top < self.bottom):
            return out
        arcs = self.tops + self.bottoms
        levels = range(max(0, math.floor(self.top)), min(sh, math.ceil(self.bottom)) + 1)
        cuts = {self.left, self.right}
        for arc in arcs:
            cuts.update((arc.lo, arc.hi))
            for level in levels:
                cuts.update(arc.crossings(float(level)))
        cuts.update(self._curve_crossings())
        rows = np.arange(sh, dtype=np.float64)
        for i in range(max(0, math.floor(self.left)), min(sw, math.ceil(self.right))):
            xs = sorted({float(i), float(i + 1)} | {c for c in cuts if i < c < i + 1})
            for a, b in zip(xs, xs[1:]):
                a, b = max(a, self.left), min(b, self.right)
                if not a < b:
                    continue
                m = 0.5 * (a + b)
                t, t_term = self.upper(m)
                u, u_term = self.lower(m)
                it = t_term.integral(a, b) if t_term else self.top * (b - a)
                iu = u_term.integral(a, b) if u_term else self.bottom * (b - a)
                top = np.where(t > rows, it, rows * (b - a))
                bottom = np.where(u < rows + 1, iu, (rows + 1) * (b - a))
                inside = np.minimum(u, rows + 1) > np.maximum(t, rows)
                out[i] += np.where(inside, bottom - top, 0.0)
        return np.clip(out, 0.0, 1.0)

    def _curve_crossings(self):
        """x where two curves that may both bound a column meet: two top arcs, two bottom
        arcs, or a top and a bottom one (found by bisection on a fine grid)."""
        found = []
        pairs = [(p, q) for n, p in enumerate(self.tops) for q in self.tops[n + 1:]]
        pairs += [(p, q) for n, p in enumerate(self.bottoms) for q in self.bottoms[n + 1:]]
        pairs += [(p, q) for p in self.tops for q in self.bottoms]
        for p, q in pairs:
            lo, hi = max(p.lo, q.lo), min(p.hi, q.hi)
            if not lo < hi:
                continue
            grid = np.linspace(lo, hi, 257)
            d = [p.y(x) - q.y(x) for x in grid]
            for k in range(256):
                if d[k] == 0:
                    found.append(grid[k])
                elif d[k] * d[k + 1] < 0:
                    a, b = grid[k], grid[k + 1]
                    for _ in range(80):
                        c = 0.5 * (a + b)
                        if (p.y(a) - q.y(a)) * (p.y(c) - q.y(c)) <= 0:
                            b = c
                        else:
                            a = c
                    found.append(0.5 * (a + b))
        # A top term meeting the straight bottom (or a bottom term the straight top).
        for arc in self.tops:
            found += arc.crossings(self.bottom)
        for arc in self.bottoms:
            found += arc.crossings(self.top)
        return found


def piece_coverage(size, outer, hole=None):
    """Coverage of a shape less its hole, each a Convex."""
    area = outer.area(size)
    if hole is not None:
        area = area - (outer & hole).area(size)
    return np.clip(area, 0.0, 1.0)


def rect_pieces(rect, width, rx, ry):
    """The outer box and the hole (or None) of a rect with radii rx, ry per corner."""
    x, y, w, h = (float(v) for v in rect)
    rx, ry, _ = fit_radii(w, h, rx, ry)
    outer = Convex.box(x, y, x + w, y + h, rx, ry)
    t = float(width)
    if t <= 0 or w - 2 * t <= 0 or h - 2 * t <= 0:
        return outer, None
    irx, iry, _ = fit_radii(w - 2 * t, h - 2 * t, [max(r - t, 0.0) for r in rx],
                            [max(r - t, 0.0) for r in ry])
    return outer, Convex.box(x + t, y + t, x + w - t, y + h - t, irx, iry)


def coverage(size, rect, width=0, border_radius=0, corners=(-1, -1, -1, -1)):
    """Coverage in [0, 1] of every pixel of a surface of `size` by draw.rect's shape."""
    x, y, w, h = (float(v) for v in rect)
    if w <= 0 or h <= 0 or width < 0:
        return np.zeros(size)

    def pair(v):
        return (float(v[0]), float(v[1])) if isinstance(v, (tuple, list)) else (float(v), float(v))

    common = pair(border_radius)
    radii = [common if not isinstance(c, (tuple, list)) and c < 0 else pair(c) for c in corners]
    return piece_coverage(size, *rect_pieces(rect, width, [r[0] for r in radii], [r[1] for r in radii]))


def ellipse_coverage(size, rect, width=0):
    x, y, w, h = (float(v) for v in rect)
    if w <= 0 or h <= 0 or width < 0:
        return np.zeros(size)
    return piece_coverage(size, *rect_pieces(rect, width, [w / 2] * 4, [h / 2] * 4))


QUARTERS = ((TR, 1, -1), (TL, -1, -1), (BL, -1, 1), (BR, 1, 1))  # draw_top_right first


def circle_coverage(size, center, radius, width=0, quadrants=(False, False, False, False)):
    """draw.circle's coverage; `quadrants` are the four draw_* flags in pygame's order."""
    cx, cy, r, t = float(center[0]), float(center[1]), float(radius), float(width)
    if r <= 0 or t < 0:
        return np.zeros(size)
    inner = r - t if t > 0 else 0.0
    if not any(quadrants):
        outer = Convex.box(cx - r, cy - r, cx + r, cy + r, [r] * 4, [r] * 4)
        hole = Convex.box(cx - inner, cy - inner, cx + inner, cy + inner, [inner] * 4, [inner] * 4) if inner > 0 else None
        return piece_coverage(size, outer, hole)
    total = np.zeros(size)
    for on, (k, sx, sy) in zip(quadrants, QUARTERS):
        if not on:
            continue

        def quarter(q):
            left = cx if sx > 0 else cx - q
            top = cy if sy > 0 else cy - q
            rad = [0.0] * 4
            rad[k] = q
            return Convex.box(left, top, left + q, top + q, rad, rad)
        total += piece_coverage(size, quarter(r), quarter(inner) if inner > 0 else None)
    return np.clip(total, 0.0, 1.0)


def paint_alpha(cover, alpha):
    c8 = np.floor(cover * 255 + 0.5).astype(np.int64)
    return (alpha * c8 + 127) // 255


def blend(rgb, dest_alpha, color, a):
    """The surface's channels after painting `color` at per-pixel alpha `a` (0 leaves a pixel).

    rgb: (w, h, 3) channels; dest_alpha: (w, h) alpha, or None without per-pixel alpha.
    Returns (rgb, alpha) as int64 arrays (alpha None without per-pixel alpha)."""
    s = np.asarray(color[:3], np.int64)
    d = rgb.astype(np.int64)
    a3 = a[:, :, None]
    written = a > 0
    if dest_alpha is None:
        out = (s * a3 + d * (255 - a3) + 127) // 255
        return np.where(written[:, :, None], out, d), None
    da = dest_alpha.astype(np.int64)
    k = da * (255 - a)
    total = a * 255 + k
    safe = np.where(total == 0, 1, total)
    out = (s * a3 * 255 + d * k[:, :, None] + (total // 2)[:, :, None]) // safe[:, :, None]
    out = np.where(total[:, :, None] == 0, 0, out)
    out_alpha = (total + 127) // 255
    return (np.where(written[:, :, None], out, d), np.where(written, out_alpha, da))


def expected(rgb, dest_alpha, color, rect, width=0, border_radius=0, corners=(-1, -1, -1, -1),
             clip=None, alpha_step=0, cover=None):
    """The model's surface after `draw.rect(surface, color, rect, width, border_radius, *corners)`
    (or, given `cover`, after painting that coverage), with pixels outside `clip` (x, y, w, h)
    untouched. `alpha_step` moves every painted alpha by that much (within 0..255), to see what a
    rounding a step away would give."""
    size = rgb.shape[:2]
    alpha = 255 if len(color) < 4 else int(color[3])
    if cover is None:
        cover = coverage(size, rect, width, border_radius, corners)
    a = paint_alpha(cover, alpha)
    a = np.clip(a + alpha_step, 0, 255)
    if clip is not None:
        cx, cy, cw, ch = clip
        inside = np.zeros(size, bool)
        inside[cx:cx + cw, cy:cy + ch] = True
        a = np.where(inside, a, 0)
    return blend(rgb, dest_alpha, color, a)
