"""A plain double-precision model of `draw.rect`, written from its stated rules with NumPy.

Coverage: pixel (i, j) is sampled at its centre; d is the signed Euclidean distance to the
rounded box, negative inside. The box is convex, so d is the largest of the four edge offsets,
and, in a corner's zone (beyond its quarter-disc's centre on both axes), also that corner's
distance |p - centre| - r. Fill coverage clamp(0.5 - d, 0, 1); an outline's is the fill less the
inset box's fill, clamped at 0. Blending is the stated integer arithmetic.

Arrays are indexed [x, y] as pygame.surfarray gives them.
"""
from __future__ import annotations

import numpy as np

CORNERS = ("top_left", "top_right", "bottom_left", "bottom_right")


def radii_of(w, h, border_radius=0, corners=(-1, -1, -1, -1)):
    """The four corner radii as drawn: a negative corner takes border_radius, <= 0 is square, and
    all are scaled by one factor when a side is too short for its two corners."""
    r = [max(float(border_radius if c < 0 else c), 0.0) for c in corners]
    tl, tr, bl, br = r
    f = 1.0
    for side, total in ((w, tl + tr), (w, bl + br), (h, tl + bl), (h, tr + br)):
        if total > side:
            f = min(f, side / total)
    return [v * f for v in r]


def box_distance(px, py, left, top, right, bottom, radii):
    d = np.maximum(np.maximum(left - px, px - right), np.maximum(top - py, py - bottom))
    tl, tr, bl, br = radii
    zones = (
        (left + tl, top + tl, tl, px < left + tl, py < top + tl),
        (right - tr, top + tr, tr, px > right - tr, py < top + tr),
        (left + bl, bottom - bl, bl, px < left + bl, py > bottom - bl),
        (right - br, bottom - br, br, px > right - br, py > bottom - br),
    )
    for cx, cy, r, in_x, in_y in zones:
        zone = in_x & in_y
        corner = np.hypot(px - cx, py - cy) - r
        d = np.where(zone, np.maximum(d, corner), d)
    return d


def coverage(size, rect, width=0, border_radius=0, corners=(-1, -1, -1, -1)):
    """Coverage in [0, 1] of every pixel of a surface of `size`, as a (w, h) float64 array."""
    sw, sh = size
    x, y, w, h = (float(v) for v in rect)
    px = (np.arange(sw, dtype=np.float64) + 0.5)[:, None]
    py = (np.arange(sh, dtype=np.float64) + 0.5)[None, :]
    if w <= 0 or h <= 0 or width < 0:
        return np.zeros((sw, sh))
    radii = radii_of(w, h, border_radius, corners)
    outer = np.clip(0.5 - box_distance(px, py, x, y, x + w, y + h, radii), 0, 1)
    if width <= 0 or width >= min(w, h) / 2:
        return outer
    t = float(width)
    inner_radii = [max(r - t, 0.0) for r in radii]
    inner = np.clip(0.5 - box_distance(px, py, x + t, y + t, x + w - t, y + h - t, inner_radii), 0, 1)
    return np.maximum(outer - inner, 0)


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
             clip=None, alpha_step=0):
    """The model's surface after `draw.rect(surface, color, rect, width, border_radius, *corners)`,
    with pixels outside `clip` (x, y, w, h) untouched. `alpha_step` moves every painted alpha by
    that much (within 0..255), to see what a rounding a step away would give."""
    size = rgb.shape[:2]
    alpha = 255 if len(color) < 4 else int(color[3])
    a = paint_alpha(coverage(size, rect, width, border_radius, corners), alpha)
    a = np.clip(a + alpha_step, 0, 255)
    if clip is not None:
        cx, cy, cw, ch = clip
        inside = np.zeros(size, bool)
        inside[cx:cx + cw, cy:cy + ch] = True
        a = np.where(inside, a, 0)
    return blend(rgb, dest_alpha, color, a)
