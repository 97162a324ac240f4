"""NumPy model of the two rounded-rectangle rasterisers, vectorised over the whole surface.

Every intermediate carries an explicit dtype, because the bytes depend on where each value is
rounded: the geometry is single precision (float32), and only the steps that the native code
runs in double are widened to float64. Arrays are indexed [x, y] like pygame's surfarray.

`filled_alpha` and `outline_alpha` return the alpha plane, shape (w, h), uint8;
`filled_pixels` and `outline_pixels` return (alpha, rgb) with rgb of shape (w, h, 3), uint8,
as a freshly created per-pixel-alpha surface would hold them after the call.
"""

from __future__ import annotations

import numpy as np

F32 = np.float32
F64 = np.float64

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def _int32(value: int) -> int:
    """An integer expression evaluated in 32-bit two's-complement arithmetic."""
    return (value - INT32_MIN) % 2**32 + INT32_MIN


def _c_div(a: int, b: int) -> int:
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def effective_radius(w: int, h: int, radius: int) -> int:
    """The radius limited to w / 2, then to h / 2 (quotients truncated toward zero)."""
    if 2 * radius > w:
        radius = _c_div(w, 2)
    if 2 * radius > h:
        return _c_div(h, 2)
    return radius


def _half_of(value: int) -> np.float32:
    """Integer expression (32-bit) widened to double, times 0.5 in double, rounded to single."""
    return F32(F64(_int32(value)) * 0.5)


def _coords(n: int) -> np.ndarray:
    # Through int64 so that every coordinate is rounded to single exactly once.
    return np.arange(max(n, 0), dtype=np.int64).astype(F32)


def _alpha_bytes(alpha: int, coverage: np.ndarray) -> np.ndarray:
    """Low 8 bits of trunc(float32(alpha) * coverage); 0 for NaN or outside int32."""
    product = F32(alpha) * coverage
    assert product.dtype == F32
    valid = (product >= F32(-(2.0**31))) & (product < F32(2.0**31))
    truncated = np.where(valid, product, F32(0)).astype(np.int64)  # toward zero
    return (truncated & 0xFF).astype(np.uint8)


def _clamp_coverage(cov: np.ndarray) -> np.ndarray:
    """cov < 0 becomes 0, else cov > 1 becomes 1; a NaN passes through."""
    return np.where(cov < F32(0), F32(0), np.where(cov > F32(1), F32(1), cov)).astype(F32)


def _rgb(w: int, h: int, color: tuple[int, ...]) -> np.ndarray:
    rgb = np.empty((max(w, 0), max(h, 0), 3), dtype=np.uint8)
    rgb[...] = np.asarray(color[:3], dtype=np.uint8)
    return rgb


def _alpha_of(color: tuple[int, ...]) -> int:
    return int(color[3]) if len(color) > 3 else 255


def filled_coverage(w: int, h: int, r: int) -> np.ndarray:
    """Coverage (float32, (w, h)) of the filled shape for an effective radius r."""
    cx, cy = _half_of(w - 1), _half_of(h - 1)
    hx, hy = _half_of(w - 2 * r - 1), _half_of(h - 2 * r - 1)
    fx = np.abs(_coords(w) - cx) - hx
    fy = np.abs(_coords(h) - cy) - hy
    assert fx.dtype == F32 and fy.dtype == F32
    dx = np.fmax(fx.astype(F64), 0.0)[:, None]
    dy = np.fmax(fy.astype(F64), 0.0)[None, :]
    dist = np.sqrt(dx * dx + dy * dy).astype(F32)
    t = dist - F32(r)
    coverage = (0.5 - t.astype(F64)).astype(F32)
    return _clamp_coverage(coverage)


def filled_alpha(w: int, h: int, radius: int, alpha: int = 255) -> np.ndarray:
    """Alpha plane of the filled rounded rectangle for the raw (unlimited) radius.

    An effective radius below 1 fills the surface with the colour, so every byte is the alpha
    (meaningful for alphas 0 to 255, the ones a fill accepts).
    """
    r = effective_radius(w, h, radius)
    if r < 1:
        return np.full((max(w, 0), max(h, 0)), alpha & 0xFF, dtype=np.uint8)
    return _alpha_bytes(alpha, filled_coverage(w, h, r))


def filled_pixels(w: int, h: int, radius: int, color: tuple[int, ...]):
    """(alpha, rgb) of the filled function's surface, its two short paths included."""
    r = effective_radius(w, h, radius)
    alpha = _alpha_of(color)
    if r >= 1 and alpha == 0:  # the new surface comes back untouched: all zero
        shape = (max(w, 0), max(h, 0))
        return np.zeros(shape, np.uint8), np.zeros(shape + (3,), np.uint8)
    return filled_alpha(w, h, radius, alpha), _rgb(w, h, color)


def outline_coverage(w: int, h: int, r: int, width: float) -> np.ndarray:
    """Coverage (float32, (w, h)) of the outline for an effective radius r; NaN stays NaN."""
    with np.errstate(over="ignore", invalid="ignore"):
        width32 = F32(width)  # the stroke width arrives in single precision
        half = F32(F64(width32) * 0.5)
        inner = F32(r) - half
        if inner < F32(0):
            inner = F32(0)
        cx, cy = _half_of(w - 1), _half_of(h - 1)
        # (n - width) in single; the further subtractions and the halving in double.
        hx = F32(((F64(F32(w) - width32)) - 2.0 * F64(inner) - 1.0) * 0.5)
        hy = F32(((F64(F32(h) - width32)) - 2.0 * F64(inner) - 1.0) * 0.5)
        dx = (np.abs(_coords(w) - cx) - hx)[:, None]
        dy = (np.abs(_coords(h) - cy) - hy)[None, :]
        assert dx.dtype == F32 and dy.dtype == F32
        # fmax/fmin ignore a NaN operand, as the C library's do.
        ox = np.fmax(dx.astype(F64), 0.0)
        oy = np.fmax(dy.astype(F64), 0.0)
        outside = np.sqrt(ox * ox + oy * oy).astype(F32)
        inside = np.fmin(np.fmax(dx, dy).astype(F64), 0.0)
        d = ((inside + outside.astype(F64)) - F64(inner)).astype(F32)
        band = np.abs(d) - half
        assert band.dtype == F32
        cov = (0.5 - band.astype(F64)).astype(F32)
        return _clamp_coverage(cov)


def outline_alpha(w: int, h: int, radius: int, width: float, alpha: int = 255) -> np.ndarray:
    """Alpha plane of the outline for the raw (unlimited) radius."""
    r = effective_radius(w, h, radius)
    with np.errstate(invalid="ignore"):
        return _alpha_bytes(alpha, outline_coverage(w, h, r, width))


def outline_pixels(w: int, h: int, radius: int, width: float, color: tuple[int, ...]):
    """(alpha, rgb) of the outline function's surface."""
    return outline_alpha(w, h, radius, width, _alpha_of(color)), _rgb(w, h, color)
