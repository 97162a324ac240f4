"""Drawing on a thread with the smallest stack the interpreter allows (32 KiB) works on every
path: the kernels keep their scratch rows, streamed rows and window buffers off the stack, so
that what they put there fits beside the interpreter's own frames. An overflow is a crash, so
the drawing runs in a process of its own.
"""

import subprocess
import sys
import textwrap

from vestra_ui.fast.shapes import fast_shapes  # noqa: F401  (an editable install rebuilds here)

SCRIPT = textwrap.dedent("""
    import threading
    import pygame
    from vestra_ui.fast.shapes import draw, fast_shapes as fs, rounded_rect, rounded_rect_outline

    # (size, radius): the small shapes' straight-line path, rows narrow enough for the stack
    # scratch, wide rows with allocated scratch, rows wider than 16 KiB, a surface whose rows
    # are streamed past the cache, and a pill.
    SHAPES = [((24, 24), 6), ((200, 48), 12), ((100, 400), 40), ((640, 480), 4),
              ((640, 480), 240), ((9001, 4), 2), ((2100, 2100), 64)]
    done = []

    def run():
        for size, radius in SHAPES:
            fs._create_rounded_rect_surface_optimized(size, radius, (1, 2, 3))
            fs._create_outlined_rounded_rect_sdf(size, radius, 2.5, (1, 2, 3, 200))
            rounded_rect(size, radius, (4, 5, 6))
            rounded_rect_outline(size, radius, 1.0, (4, 5, 6))
            target = pygame.Surface(size, pygame.SRCALPHA)
            draw.rect(target, (7, 8, 9, 128), (1, 1, size[0] - 2, size[1] - 2), 0, radius)
            draw.rect(target, (7, 8, 9), (0, 0, *size), 3, radius)
            for depth in (8, 16):  # painted through a 32-bit copy, a palette beside it
                packed = pygame.Surface(size, 0, depth)
                draw.rect(packed, (7, 8, 9, 128), (1, 1, size[0] - 2, size[1] - 2), 0, radius)
            done.append(size)

    threading.stack_size(32768)
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    print(len(done), "of", len(SHAPES))
""")


def test_every_path_draws_on_the_smallest_thread_stack():
    done = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["7", "of", "7"], done.stdout + done.stderr
