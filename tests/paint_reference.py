"""Double-precision model of the draw paints: gradients at each pixel's centre, and the one-pass
composite of a border over a ring and a fill over the shape inside it, in each blend mode.

Arrays are indexed [x, y] as pygame.surfarray gives them; colours are premultiplied in [0, 1],
shape (w, h, 4) with alpha last."""
import numpy as np


def premultiplied(colour, premultiplied_colours=False):
    c = np.array(tuple(colour) + (255,) * (4 - len(colour)), float) / 255.0
    if not premultiplied_colours:
        c[:3] *= c[3]
    return c


def stops_of(stops, premultiplied_colours=False):
    """(offsets, colours) of a stops argument: colours spread evenly, or (offset, colour) pairs."""
    stops = list(stops)
    if isinstance(stops[0], (tuple, list)) and len(stops[0]) == 2:
        offsets = [float(o) for o, _ in stops]
        colours = [c for _, c in stops]
    else:
        offsets = [k / (len(stops) - 1) if len(stops) > 1 else 0.0 for k in range(len(stops))]
        colours = stops
    return np.array(offsets), np.array([premultiplied(c, premultiplied_colours) for c in colours])


def centres(size):
    x = np.arange(size[0])[:, None] + 0.5
    y = np.arange(size[1])[None, :] + 0.5
    return np.broadcast_to(x, size), np.broadcast_to(y, size)


def along(offsets, colours, t):
    """Colours at positions t: interpolated between the stops around t, the end stops' beyond."""
    out = np.empty(t.shape + (4,))
    flat_t = t.ravel()
    flat = out.reshape(-1, 4)
    for n, v in enumerate(flat_t):
        if v < offsets[0]:
            flat[n] = colours[0]
        elif v >= offsets[-1]:
            flat[n] = colours[-1]
        else:
            k = max(i for i in range(len(offsets)) if offsets[i] <= v)
            f = (v - offsets[k]) / (offsets[k + 1] - offsets[k])
            flat[n] = colours[k] + (colours[k + 1] - colours[k]) * f
    return out


def linear(size, start, end, stops, premultiplied_colours=False):
    offsets, colours = stops_of(stops, premultiplied_colours)
    dx, dy = end[0] - start[0], end[1] - start[1]
    length2 = dx * dx + dy * dy
    x, y = centres(size)
    if length2 == 0:
        return np.broadcast_to(colours[-1], size + (4,)).copy()
    return along(offsets, colours, ((x - start[0]) * dx + (y - start[1]) * dy) / length2)


def radial(size, center, radius, stops, premultiplied_colours=False):
    offsets, colours = stops_of(stops, premultiplied_colours)
    x, y = centres(size)
    if radius == 0:
        return np.broadcast_to(colours[-1], size + (4,)).copy()
    return along(offsets, colours, np.hypot(x - center[0], y - center[1]) / radius)


def solid(size, colour, premultiplied_colours=False):
    return np.broadcast_to(premultiplied(colour, premultiplied_colours), size + (4,)).copy()


def composite(dest, ring, inner, border, fill, mode="over", dest_has_alpha=True):
    """The pixels after painting: dest (w, h, 4) bytes; ring and inner coverages in [0, 1];
    border and fill premultiplied paints (w, h, 4). Returns float bytes (unrounded)."""
    d = dest.astype(float) / 255.0
    r, i = ring[:, :, None], inner[:, :, None]
    source = border * r + fill * i  # premultiplied, alpha last
    a = source[:, :, 3:4]
    da = d[:, :, 3:4] if dest_has_alpha else np.ones_like(a)
    if mode == "copy":
        def straight(p):
            alpha = p[:, :, 3:4]
            return np.where(alpha > 0, p / np.where(alpha > 0, alpha, 1), 0.0)
        paint = straight(border) * r + straight(fill) * i
        paint[:, :, 3:4] = a
        out = d * (1 - (r + i)) + paint
    elif mode == "premultiplied":
        out = np.minimum(source + d * (1 - a), 1.0)
        out[:, :, 3:4] = np.minimum(a + da * (1 - a), 1.0)
    else:
        kept = da * (1 - a)
        total = a + kept
        out = (source + d * kept) / np.where(total > 0, total, 1)
        out[:, :, 3:4] = total
        out = np.where(a > 0, out, d)
    painted = ((r + i) > 0)
    out = np.where(painted, out, d)
    if not dest_has_alpha:
        out[:, :, 3] = d[:, :, 3]
    return out * 255.0
