"""Exact areas of polygons in pixel squares, by clipping each pixel's square against each convex
piece (Sutherland-Hodgman, double precision), and the ideal strokes of pygame.draw.lines as
unions of convex pieces (segment rectangles and their joins) taken by inclusion and exclusion.
Arrays are indexed [x, y] as pygame.surfarray gives them."""
from __future__ import annotations

import itertools
import math

import numpy as np


def clip(poly, a, b):
    """The part of `poly` on the left of the directed line a -> b (either orientation of poly)."""
    out = []
    ex, ey = b[0] - a[0], b[1] - a[1]

    def side(p):
        return ex * (p[1] - a[1]) - ey * (p[0] - a[0])

    for i, p in enumerate(poly):
        q = poly[(i + 1) % len(poly)]
        sp, sq = side(p), side(q)
        if sp >= 0:
            out.append(p)
        if (sp >= 0) != (sq >= 0):
            t = sp / (sp - sq)
            out.append((p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t))
    return out


def area(poly):
    return abs(sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(poly, poly[1:] + poly[:1]))) / 2


def oriented(poly):
    """The polygon running with positive signed area, so that clipping keeps its inside."""
    s = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(poly, poly[1:] + poly[:1]))
    return poly if s >= 0 else poly[::-1]


def intersect(p, q):
    """The intersection of two convex polygons."""
    q = oriented(q)
    out = oriented(p)
    for a, b in zip(q, q[1:] + q[:1]):
        if not out:
            break
        out = clip(out, a, b)
    return out


def signed_cover(size, poly):
    """A convex polygon's coverage signed by its orientation, so that a fan of triangles adds up
    to a simple polygon's coverage however it winds."""
    s = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(poly, poly[1:] + poly[:1]))
    return convex_coverage(size, poly) * (1.0 if s >= 0 else -1.0)


def convex_coverage(size, poly):
    """Each pixel's area inside one convex polygon."""
    cover = np.zeros(size)
    if len(poly) < 3:
        return cover
    xs, ys = [p[0] for p in poly], [p[1] for p in poly]
    for i in range(max(0, math.floor(min(xs))), min(size[0], math.ceil(max(xs)))):
        for j in range(max(0, math.floor(min(ys))), min(size[1], math.ceil(max(ys)))):
            cover[i, j] = area(intersect([(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)], poly))
    return cover


def union_coverage(size, pieces):
    """Each pixel's area inside the union of convex pieces, by inclusion and exclusion over the
    pieces that meet."""
    total = np.zeros(size)
    pieces = [oriented(p) for p in pieces if len(p) >= 3 and area(p) > 0]
    for k in range(1, len(pieces) + 1):
        for group in itertools.combinations(range(len(pieces)), k):
            common = pieces[group[0]]
            for g in group[1:]:
                common = intersect(common, pieces[g])
                if len(common) < 3:
                    break
            if len(common) >= 3 and area(common) > 1e-15:
                total += (-1) ** (k + 1) * convex_coverage(size, common)
    return np.clip(total, 0.0, 1.0)


def stroke_pieces(points, closed, width, miter_limit=4.0):
    """The ideal stroke of pygame.draw.lines as convex pieces: each segment's rectangle, width
    wide and centred on it, and at each joint the miter (joint, both outer corners, tip) or, past
    the miter limit, the bevel triangle."""
    pts = [tuple(map(float, p)) for p in points]
    h = width / 2
    segs = list(zip(pts, pts[1:] + (pts[:1] if closed else [])))
    pieces, normals = [], []
    for a, b in segs:
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * h, dx / length * h
        normals.append((nx, ny, dx / length, dy / length))
        pieces.append([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny),
                       (a[0] - nx, a[1] - ny)])
    joints = range(len(segs)) if closed else range(len(segs) - 1)
    for j in joints:
        k = (j + 1) % len(segs)
        p = segs[j][1]
        (n1x, n1y, d1x, d1y), (n2x, n2y, d2x, d2y) = normals[j], normals[k]
        turn = d1x * d2y - d1y * d2x
        s = -1 if turn > 0 else 1  # the outer side's normal sign
        o1, o2 = (p[0] + s * n1x, p[1] + s * n1y), (p[0] + s * n2x, p[1] + s * n2y)
        mx, my = n1x + n2x, n1y + n2y
        m = math.hypot(mx, my)
        if m < 1e-12:
            continue
        c = (mx * n1x + my * n1y) / (m * h)  # cos of half the turn
        if 1 / c <= miter_limit:
            reach = h / c
            tip = (p[0] + s * mx / m * reach, p[1] + s * my / m * reach)
            pieces.append([p, o1, tip, o2])
        else:
            pieces.append([p, o1, o2])
    return pieces


def arc_pieces(rect, start, stop, width, steps=720):
    """pygame.draw.arc's shape as thin convex pieces: between consecutive angles of a fine step,
    the quadrilateral from the outer ellipse to the inner one (a triangle to the centre where the
    width leaves no inner ellipse). Angles in radians, counter-clockwise on the screen."""
    x, y, w, h = (float(v) for v in rect)
    a, b = w / 2, h / 2
    cx, cy = x + a, y + b
    if stop < start:
        stop += 2 * math.pi
    ia, ib = a - width, b - width
    n = max(1, math.ceil(steps * (stop - start) / (2 * math.pi)))
    angles = [start + (stop - start) * k / n for k in range(n + 1)]

    def on(ra, rb, t):
        return (cx + ra * math.cos(t), cy - rb * math.sin(t))

    pieces = []
    for t0, t1 in zip(angles, angles[1:]):
        if ia > 0 and ib > 0:
            pieces.append([on(a, b, t0), on(a, b, t1), on(ia, ib, t1), on(ia, ib, t0)])
        else:
            pieces.append([on(a, b, t0), on(a, b, t1), (cx, cy)])
    return pieces
