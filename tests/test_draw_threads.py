"""`draw.rect` lets go of the interpreter lock while it paints: threads drawing onto their own
surfaces all get the bytes one thread gets, and a daemon thread caught drawing at interpreter exit
ends with the program (its exit status, no crash)."""
import subprocess
import sys
import textwrap
import threading

import pygame

from vestra_ui.fast.shapes import draw


def paint(surface, k):
    for i in range(20):
        draw.rect(surface, (40 * k, 255 - i, 90, 128 + k), (1.5 + i, 2.25, 300 - i, 190), 1 + k, 24)


def test_threads_onto_their_own_surfaces_get_the_serial_bytes():
    expected = []
    for k in range(4):
        surface = pygame.Surface((320, 200), pygame.SRCALPHA if k % 2 else 0)
        paint(surface, k)
        expected.append(surface.get_buffer().raw)
    surfaces = [pygame.Surface((320, 200), pygame.SRCALPHA if k % 2 else 0) for k in range(4)]
    threads = [threading.Thread(target=paint, args=(surfaces[k], k)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [s.get_buffer().raw for s in surfaces] == expected


def test_a_daemon_thread_drawing_at_exit_ends_with_the_program():
    script = textwrap.dedent("""
        import os, sys, threading
        os.environ["SDL_VIDEODRIVER"] = "dummy"
        import pygame
        from vestra_ui.fast.shapes import draw

        started = threading.Event()

        def forever():
            surface = pygame.Surface((1920, 1080))
            while True:
                draw.rect(surface, (255, 0, 0, 128), (0.5, 0.5, 1919, 1079), 0, 40)
                started.set()

        threading.Thread(target=forever, daemon=True).start()
        started.wait()
        sys.exit(7)
    """)
    for _ in range(3):
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                timeout=120)
        assert result.returncode == 7, result.stderr
