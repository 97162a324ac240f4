"""draw.line, draw.aaline, draw.lines, draw.aalines and draw.polygon against exact areas: every
coverage byte within 1 of 255 x the area of its pixel's square inside the ideal shape (segments
as rectangles centred on them, miter or bevel joins, polygons by the non-zero rule), and
pygame's arguments, errors and returned Rects."""
import math

import numpy as np
import pygame
import pytest

import polygon_reference as ref
from vestra_ui.fast.shapes import draw

WHITE = (255, 255, 255)
SIZE = (40, 30)


def coverage_bytes(call, size=SIZE):
    surface = pygame.Surface(size, 0, 32)
    call(surface)
    return pygame.surfarray.array3d(surface)[:, :, 0].astype(np.int64)


def assert_exact(got, cover):
    worst = np.abs(got - np.floor(cover * 255 + 0.5)).max()
    assert worst <= 1, f"a byte is {worst} from 255 x its exact area"


class EndlessPoints:
    def __len__(self):
        return 2**62

    def __getitem__(self, index):
        return (1, 2)


def star(cx, cy, r_out, r_in, n, turn=0.0):
    return [(cx + (r_out if k % 2 == 0 else r_in) * math.cos(turn + k * math.pi / n),
             cy + (r_out if k % 2 == 0 else r_in) * math.sin(turn + k * math.pi / n)) for k in range(2 * n)]


@pytest.mark.parametrize("degrees", range(0, 360, 7))
@pytest.mark.parametrize("width", [0.25, 1, 1.5, 4.5])
def test_lines_at_every_angle(degrees, width):
    a = math.radians(degrees)
    start = (20.3 - 14 * math.cos(a), 15.2 - 11 * math.sin(a))
    end = (20.3 + 14 * math.cos(a), 15.2 + 11 * math.sin(a))
    got = coverage_bytes(lambda s: draw.line(s, WHITE, start, end, width))
    assert_exact(got, ref.union_coverage(SIZE, ref.stroke_pieces([start, end], False, width)))


@pytest.mark.parametrize("points, closed, width", [
    ([(3, 3), (20, 25), (36, 6)], False, 3),              # a miter
    ([(3, 5), (36, 14), (4, 20)], False, 1.5),            # a bevel: the miter would pass 4 widths
    ([(5, 5), (34, 7), (20, 26)], True, 2),               # closed
    ([(2.5, 20), (10, 18.5), (17.25, 20.5), (25, 10), (38, 12)], False, 2),  # shallow and sharp
    ([(4, 4), (36, 4), (36, 26), (4, 26)], True, 12),     # thick: the joins meet the middle
])
def test_polylines_join_without_gaps_or_double_coverage(points, closed, width):
    got = coverage_bytes(lambda s: draw.lines(s, WHITE, closed, points, width))
    assert_exact(got, ref.union_coverage(SIZE, ref.stroke_pieces(points, closed, width)))


@pytest.mark.parametrize("points", [
    [(3.5, 2.25), (36, 4), (30.5, 27.75)],                                  # convex
    [(3, 3), (36, 5), (30, 27), (18, 12), (5, 25)],                         # concave
])
def test_polygons_are_their_exact_area(points):
    got = coverage_bytes(lambda s: draw.polygon(s, WHITE, points))
    # Triangles of a fan from the kernel of the polygon (its first vertex sees every edge here).
    fan = [[points[0], points[k], points[k + 1]] for k in range(1, len(points) - 1)]
    assert_exact(got, np.clip(sum(ref.signed_cover(SIZE, t) for t in fan), 0, 1))


def test_a_self_crossing_star_is_filled_by_the_non_zero_rule():
    five = [(20 + 13 * math.cos(math.pi / 2 + k * 4 * math.pi / 5), 15 + 13 * math.sin(math.pi / 2 + k * 4 * math.pi / 5))
            for k in range(5)]
    got = coverage_bytes(lambda s: draw.polygon(s, WHITE, five))
    assert got[20, 15] == 255  # the centre, wound twice, is full, not doubled or empty
    # Each pixel's area weighted by its winding (a fan's signed triangles), clamped at full.
    fan = [[five[0], five[k], five[k + 1]] for k in range(1, 4)]
    assert_exact(got, np.clip(np.abs(sum(ref.signed_cover(SIZE, t) for t in fan)), 0, 1))
    # Away from the crossings that is the star's outline drawn as a simple polygon.
    outline = coverage_bytes(lambda s: draw.polygon(s, WHITE, star(20, 15, 13, 13 * 0.381966, 5, math.pi / 2)))
    assert (np.abs(got - outline) <= 1).mean() > 0.98


@pytest.mark.parametrize("size, points", [
    # Taller than a band of rows summed together (64): edges start in bands out of their order
    # along the outline, and long ones cross several bands.
    ((24, 300), [(2, 5), (20, 290), (12, 150.5), (22, 10.25), (3.5, 296), (6, 140)]),
    # Wider than a band's pixels: bands of one row, crossed by long shallow edges.
    ((8200, 4), [(0.5, 0.25), (8199.5, 2.75), (8190, 3.9), (1, 1.5)]),
])
def test_polygons_across_bands_of_rows_are_their_exact_area(size, points):
    got = coverage_bytes(lambda s: draw.polygon(s, WHITE, points), size)
    fan = [[points[0], points[k], points[k + 1]] for k in range(1, len(points) - 1)]
    assert_exact(got, np.clip(np.abs(sum(ref.signed_cover(size, t) for t in fan)), 0, 1))


def test_polygons_sharing_an_edge_add_up_to_full():
    left = coverage_bytes(lambda s: draw.polygon(s, WHITE, [(2, 3), (21.3, 4.1), (17.6, 26.2), (3, 25)]))
    right = coverage_bytes(lambda s: draw.polygon(s, WHITE, [(21.3, 4.1), (37, 6), (36, 27), (17.6, 26.2)]))
    both = left + right
    inside = coverage_bytes(lambda s: draw.polygon(s, WHITE, [(2, 3), (21.3, 4.1), (37, 6), (36, 27),
                                                             (17.6, 26.2), (3, 25)]))
    assert np.abs(both - inside).max() <= 1


def test_a_polygon_with_width_is_its_closed_outline():
    points = [(5, 5), (34, 7), (20, 26)]
    a = coverage_bytes(lambda s: draw.polygon(s, WHITE, points, 2))
    b = coverage_bytes(lambda s: draw.lines(s, WHITE, True, points, 2))
    assert (a == b).all()


def test_aaline_takes_the_installed_pygames_parameters():
    a = coverage_bytes(lambda s: draw.aaline(s, WHITE, (3, 4), (35, 22)))
    b = coverage_bytes(lambda s: draw.line(s, WHITE, (3, 4), (35, 22), 1))
    assert (a == b).all()
    if getattr(pygame, "IS_CE", False):
        wide = coverage_bytes(lambda s: draw.aaline(s, WHITE, (3, 4), (35, 22), 3))
        assert (wide == coverage_bytes(lambda s: draw.line(s, WHITE, (3, 4), (35, 22), 3))).all()
    else:
        assert (coverage_bytes(lambda s: draw.aaline(s, WHITE, (3, 4), (35, 22), 1)) == b).all()
        with pytest.warns(DeprecationWarning, match="blend"):
            assert (coverage_bytes(lambda s: draw.aaline(s, WHITE, (3, 4), (35, 22), 0)) == b).all()
    assert (coverage_bytes(lambda s: draw.aalines(s, WHITE, False, [(3, 4), (35, 22), (5, 25)])) ==
            coverage_bytes(lambda s: draw.lines(s, WHITE, False, [(3, 4), (35, 22), (5, 25)], 1))).all()


@pytest.mark.parametrize("call, expected", [
    (lambda s: draw.line(s, WHITE, (3.7, 4.2), (20, 9)), pygame.Rect(3, 3, 18, 7)),
    (lambda s: draw.line(s, WHITE, (3.7, 4.2), (20, 9), 0), pygame.Rect(3, 4, 0, 0)),
    (lambda s: draw.lines(s, WHITE, False, [(7, 8), (7, 8)]), pygame.Rect(7, 8, 0, 0)),
    (lambda s: draw.polygon(s, WHITE, [(5, 6), (9, 6), (7, 9)], -1), pygame.Rect(5, 6, 0, 0)),
    (lambda s: draw.polygon(s, (1, 2, 3, 0), [(5, 6), (9, 6), (7, 9)]), pygame.Rect(5, 6, 0, 0)),
])
def test_returned_rects(call, expected):
    surface = pygame.Surface(SIZE, 0, 32)
    assert call(surface) == expected


@pytest.mark.parametrize("call, error, text", [
    (lambda s: draw.polygon(s, WHITE, [(1, 1), (2, 2)]), ValueError, "more than 2 points"),
    (lambda s: draw.lines(s, WHITE, False, [(1, 1)]), ValueError, "2 or more points"),
    (lambda s: draw.lines(s, WHITE, False, [(1, 1), (2, "a")]), TypeError, "number pairs"),
    (lambda s: draw.polygon(s, WHITE, [(1, 1), (2, 2), (3,)]), TypeError, "number pairs"),
    (lambda s: draw.line(s, WHITE, (1, 1, 1), (5, 5)), TypeError, "invalid start_pos argument"),
    (lambda s: draw.line(s, WHITE, (1, 1), None), TypeError, "invalid end_pos argument"),
    (lambda s: draw.polygon(s, WHITE, 5), TypeError, "points"),
    (lambda s: draw.line(s, WHITE, (1, 1), (5, 5), "2"), TypeError, "width"),
    # A sequence claiming more points than memory holds: MemoryError, not a crash.
    (lambda s: draw.polygon(s, WHITE, EndlessPoints()), MemoryError, None),
    (lambda s: draw.lines(s, WHITE, True, EndlessPoints(), 2), MemoryError, None),
])
def test_errors_as_pygame_writes_nothing(call, error, text):
    surface = pygame.Surface(SIZE, 0, 32)
    surface.fill((9, 9, 9))
    before = surface.get_buffer().raw
    with pytest.raises(error, match=text):
        call(surface)
    assert surface.get_buffer().raw == before


@pytest.mark.parametrize("start, stop, width", [
    (0.1, 1.2, 2.5), (math.pi / 4, 3 * math.pi / 4, 1), (2.0, 4.5, 3), (3.5, 6.1, 1.5),
    (5.5, 0.7, 2),                       # across 0: stop raised by tau
    (-0.3, 2 * math.pi - 0.6, 1),        # nearly the whole ring
    (1.0, 2.6, 40),                      # no inner ellipse: a pie
])
def test_arcs_across_every_octant(start, stop, width):
    rect = (3.5, 2.25, 33, 25.5)
    got = coverage_bytes(lambda s: draw.arc(s, WHITE, rect, start, stop, width))
    cover = sum(ref.convex_coverage(SIZE, p) for p in ref.arc_pieces(rect, start, stop, width, 1440))
    assert_exact(got, np.clip(cover, 0, 1))


def test_an_arc_of_equal_angles_draws_nothing_and_a_whole_turn_is_the_ellipse_ring():
    surface = pygame.Surface(SIZE, 0, 32)
    assert draw.arc(surface, WHITE, (3, 2, 30, 20), 1.0, 1.0) == pygame.Rect(3, 2, 0, 0)
    ring = coverage_bytes(lambda s: draw.ellipse(s, WHITE, (3, 2, 30, 20), 2))
    whole = coverage_bytes(lambda s: draw.arc(s, WHITE, (3, 2, 30, 20), 0, 2 * math.pi, 2))
    assert (ring == whole).all()


def test_huge_angles_draw_the_part_of_a_turn_they_name():
    start, stop = 1e16, 1e16 + 1.5
    sweep = stop - start  # 2.0: what the doubles hold
    a = coverage_bytes(lambda s: draw.arc(s, WHITE, (3, 2, 30, 25), start, stop, 4))
    b = coverage_bytes(lambda s: draw.arc(s, WHITE, (3, 2, 30, 25), math.fmod(start, math.tau),
                                          math.fmod(start, math.tau) + sweep, 4))
    assert a.sum() > 0 and (a == b).all()
