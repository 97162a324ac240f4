"""Many threads drawing at once get exactly the bytes that the same calls give one after the
other: the pixel loops run with the interpreter lock released, and nothing a call keeps may
be shared with another call."""

import random
import sys
import threading

import pygame
import pytest
from entries import module_entries

from vestra_ui.fast.shapes import fast_shapes

THREADS = 8
CALLS_PER_THREAD = 120


def random_jobs(rng, count):
    """Random shapes of both kinds; one in ten with a colour that fails after the views are
    taken, so that failures interleave with drawing."""
    jobs = []
    for _ in range(count):
        size = (rng.randint(0, 64), rng.randint(0, 48))
        radius = rng.choice([rng.randint(-2, 30), rng.randint(0, 2**31 - 1)])
        color = tuple(rng.randint(0, 255) for _ in range(rng.choice([3, 4])))
        if rng.random() < 0.1:
            color = (256,) + color[1:]
        if rng.random() < 0.5:
            jobs.append((fast_shapes._create_rounded_rect_surface_optimized, (size, radius, color)))
        else:
            width = rng.choice([rng.uniform(-1.0, 8.0), float(rng.randint(0, 6))])
            jobs.append((fast_shapes._create_outlined_rounded_rect_sdf, (size, radius, width, color)))
    return jobs


def outcome(job):
    func, args = job
    try:
        surface = func(*args)
    except (OverflowError, ValueError) as exc:  # the bad red; fill() refuses it with ValueError
        return ("raised", type(exc).__name__, str(exc), tuple(module_entries(exc)))
    locked = surface.get_locked()
    return (surface.get_size(), locked, pygame.image.tobytes(surface, "RGBA"))


@pytest.fixture
def fast_switching():
    """Hand the interpreter lock over as often as possible, so that calls interleave."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(interval)


def test_threads_draw_what_serial_calls_draw(fast_switching):
    rng = random.Random(20261218)
    work = [random_jobs(rng, CALLS_PER_THREAD) for _ in range(THREADS)]
    expected = [[outcome(job) for job in jobs] for jobs in work]
    assert any(r[0] == "raised" for rs in expected for r in rs)
    assert any(r[0] != "raised" and r[0][0] * r[0][1] > 0 for rs in expected for r in rs)

    results = [None] * THREADS
    errors = []
    start = threading.Barrier(THREADS)

    def run(index):
        try:
            start.wait()
            results[index] = [outcome(job) for job in work[index]]
        except BaseException as exc:  # reported below: a thread's exception is not the test's
            errors.append(exc)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    for index in range(THREADS):
        mismatched = [n for n, (got, want) in enumerate(zip(results[index], expected[index]))
                      if got != want]
        assert not mismatched, f"thread {index}: calls {mismatched[:10]} differ from serial calls"
    assert all(not r[1] for rs in results for r in rs if r[0] != "raised")
