"""A box shadow in double precision, by fine quadrature: the rounded rect grown by the spread, and
each pixel's coverage the integral over it of the 2D Gaussian (sigma = blur / 2) centred on the
pixel's centre. Across a row of the shape the integral is exact (math.erf); down the rows it is a
fine Gauss-Legendre sum, on stretches split where the sides change from edge to corner curve and
remapped so that the curves' vertical tangents leave no singularity. Arrays are [x, y].
"""

from __future__ import annotations

import math

import numpy as np

_GL_X, _GL_W = np.polynomial.legendre.leggauss(6)
_ERF = np.frompyfunc(math.erf, 1, 1)


def _cdf(z: np.ndarray) -> np.ndarray:
    return 0.5 * (1.0 + _ERF(z / math.sqrt(2.0)).astype(np.float64))


def fit(w: float, h: float, rx: list[float], ry: list[float]) -> tuple[list[float], list[float]]:
    """Radii (corner order top-left, top-right, bottom-left, bottom-right) as CSS fits them."""
    rx, ry = list(rx), list(ry)
    for k in range(4):
        if not (rx[k] > 0 and ry[k] > 0):
            rx[k] = ry[k] = 0.0
    f = 1.0
    for side, total in ((w, rx[0] + rx[1]), (w, rx[2] + rx[3]), (h, ry[0] + ry[2]), (h, ry[1] + ry[3])):
        if total > side:
            f = min(f, side / total)
    return [r * f for r in rx], [r * f for r in ry]


def grown_radius(r: float, s: float) -> float:
    if r <= 0:
        return 0.0
    if s < 0:
        return max(0.0, r + s)
    if r >= s:
        return r + s
    return r + s * (1 + (r / s - 1) ** 3)


def grown_box(rect, spread, radii):
    """(left, top, right, bottom, rx, ry) of the shadow's shape, or None when nothing is left.
    `radii`: four corners, each a number or an (rx, ry) pair, as draw.rect takes them."""
    x, y, w, h = rect
    if w <= 0 or h <= 0:
        return None
    pairs = [r if isinstance(r, tuple) else (r, r) for r in radii]
    rx, ry = fit(w, h, [p[0] for p in pairs], [p[1] for p in pairs])
    left, top, right, bottom = x - spread, y - spread, x + w + spread, y + h + spread
    if right <= left or bottom <= top:
        return None
    rx = [grown_radius(r, spread) for r in rx]
    ry = [grown_radius(r, spread) for r in ry]
    rx, ry = fit(right - left, bottom - top, rx, ry)
    return left, top, right, bottom, rx, ry


def _side(y, edge, inward, corner_top, corner_bottom, top, bottom):
    """The shape's x at rows y on one side: `edge` less the curve of the corner whose rows hold y."""
    (a0, b0), (a1, b1) = corner_top, corner_bottom
    x = np.full_like(y, edge)
    if a0 > 0:
        m = y < top + b0
        u = 1 - (y[m] - top) / b0
        x[m] = edge + inward * a0 * (1 - np.sqrt(np.maximum(0.0, 1 - u * u)))
    if a1 > 0:
        m = y > bottom - b1
        u = 1 - (bottom - y[m]) / b1
        x[m] = edge + inward * a1 * (1 - np.sqrt(np.maximum(0.0, 1 - u * u)))
    return x


def coverage(size, rect, blur, spread=0.0, radii=(0, 0, 0, 0)):
    """Each pixel's coverage in [0, 1], shape `size` (w, h)."""
    w, h = size
    box = grown_box(rect, spread, radii)
    if box is None:
        return np.zeros(size)
    left, top, right, bottom, rx, ry = box
    sigma = blur / 2
    breaks = sorted({top, bottom, top + ry[0], top + ry[1], bottom - ry[2], bottom - ry[3]})
    ys, ws = [], []
    for y0, y1 in zip(breaks, breaks[1:]):
        if y1 <= y0:
            continue
        panels = int(math.ceil((y1 - y0) / (sigma / 6))) + 8
        edges = np.linspace(0.0, 1.0, panels + 1)
        mid, half = (edges[:-1] + edges[1:]) / 2, (edges[1:] - edges[:-1]) / 2
        t = (mid[:, None] + half[:, None] * _GL_X[None, :]).ravel()
        wt = (half[:, None] * _GL_W[None, :]).ravel()
        # y = y0 + (y1 - y0) (3 t^2 - 2 t^3): flat at both ends, where a curve meets an edge.
        ys.append(y0 + (y1 - y0) * (3 * t * t - 2 * t ** 3))
        ws.append(wt * (y1 - y0) * 6 * t * (1 - t))
    y = np.concatenate(ys)
    wy = np.concatenate(ws)
    xl = _side(y, left, 1.0, (rx[0], ry[0]), (rx[2], ry[2]), top, bottom)
    xr = _side(y, right, -1.0, (rx[1], ry[1]), (rx[3], ry[3]), top, bottom)
    cx = np.arange(w) + 0.5
    cy = np.arange(h) + 0.5
    across = _cdf((xr[:, None] - cx[None, :]) / sigma) - _cdf((xl[:, None] - cx[None, :]) / sigma)
    down = wy[None, :] * np.exp(-0.5 * ((y[None, :] - cy[:, None]) / sigma) ** 2) / (sigma * math.sqrt(2 * math.pi))
    return np.clip((down @ across).T, 0.0, 1.0)
