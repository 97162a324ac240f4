"""The interpreter exits while a daemon thread is inside a call: the process must end with the
status the program asked for.

At exit CPython ends every other thread that takes the interpreter lock back, with a forced
unwind through the native frames on its stack. Each path below leaves a daemon thread inside
a call at a point where the lock is let go: the pixel loop, or Python code that the call runs
(a number hook, a warning, a keyword comparison, a pygame call-out, a buffer export or
release, a `__del__`), which stalls in `time.sleep` until the thread is ended. Once the thread is
there, the main thread calls `sys.exit(3)`, and while the interpreter finalises it lets the lock
go until the thread has been ended. Each path runs in a process of its own; all of them are
started at once and waited for by their tests.
"""

import sys
import textwrap

import pytest
from process_table import started

# Imported here first, so that an editable install rebuilds once, not in every process below.
from vestra_ui.fast.shapes import fast_shapes  # noqa: F401

EXIT_STATUS = 3

PRELUDE = """
import os, sys, threading, time, types, warnings
import numpy as np
from vestra_ui.fast.shapes import fast_shapes as fs

FILLED = fs._create_rounded_rect_surface_optimized
OUTLINE = fs._create_outlined_rounded_rect_sdf
entered = threading.Event()

def stall(*args):
    # Lets the lock go again and again until the interpreter ends this thread.
    entered.set()
    while True:
        time.sleep(0.001)

class Stalling:
    __int__ = __float__ = __index__ = stall

class TeardownPause:
    # Dropped while the interpreter finalises, on the main thread: it lets the lock go until the
    # daemon thread, taking it back in that state, has been ended (its task is gone from /proc).
    thread_id = None
    def __del__(self, sleep=time.sleep, exists=os.path.exists):
        while self.thread_id is not None and exists(f"/proc/self/task/{self.thread_id}"):
            sleep(0.001)

# Held by a module of its own, which the interpreter drops while it finalises: this script's
# globals stay alive to the end, held by the daemon thread's frames.
sys.modules["teardown_pause"] = types.ModuleType("teardown_pause")
sys.modules["teardown_pause"].pause = TeardownPause()

def fake_pygame(**replace):
    # Just what the module calls; `replace` swaps in stalling parts.
    class Surface:
        def __init__(self, size, flags):
            self.rgb = np.zeros((*size, 3), np.uint8)
            self.alpha = np.zeros(size, np.uint8)
        def fill(self, color):
            pass
    for name in ("__init__", "fill", "__del__"):
        if name in replace:
            setattr(Surface, name, replace.pop(name))
    parts = dict(Surface=Surface, SRCALPHA=0x10000,
                 pixels3d=lambda s: s.rgb, pixels_alpha=lambda s: s.alpha)
    parts.update(replace)
    surfarray = types.SimpleNamespace(pixels3d=parts.pop("pixels3d"),
                                      pixels_alpha=parts.pop("pixels_alpha"))
    fs.pygame = types.SimpleNamespace(surfarray=surfarray, **parts)

class StallingExport:
    # A buffer exporter written in Python: the request or the release stalls.
    def __init__(self, array, stall_in):
        self.array, self.stall_in = array, stall_in
    def __buffer__(self, flags):
        if self.stall_in == "request":
            stall()
        return memoryview(self.array)
    def __release_buffer__(self, view):
        view.release()
        if self.stall_in == "release":
            stall()
"""

EPILOGUE = """
daemon = threading.Thread(target=call, daemon=True)
daemon.start()
sys.modules["teardown_pause"].pause.thread_id = daemon.native_id
entered.wait()
sys.exit(%d)
""" % EXIT_STATUS

# path: the set-up and `call`, run on the daemon thread, that reaches it.
PATHS = {
    "pixel loop, filled": """
        def call():
            while True:
                FILLED((6000, 6000), 300, (1, 2, 3))
                entered.set()
    """,
    "pixel loop, outline": """
        def call():
            while True:
                OUTLINE((6000, 6000), 300, 7.5, (1, 2, 3))
                entered.set()
    """,
    "radius": "call = lambda: FILLED((10, 6), Stalling(), (1, 2, 3))",
    "width": "call = lambda: OUTLINE((10, 6), 3, Stalling(), (1, 2, 3))",
    "size item": "call = lambda: FILLED((10, Stalling()), 3, (1, 2, 3))",
    "alpha item": "call = lambda: FILLED((10, 6), 3, (1, 2, 3, Stalling()))",
    "red item": "call = lambda: FILLED((10, 6), 3, (Stalling(), 2, 3))",
    "blue item, outline": "call = lambda: OUTLINE((10, 6), 3, 1.0, (1, 2, Stalling()))",
    "int subclass warning": """
        class Small(int):
            pass
        class GivesSubclass:
            def __int__(self):
                return Small(3)
        warnings.simplefilter("always")
        warnings.showwarning = stall
        call = lambda: FILLED((10, 6), GivesSubclass(), (1, 2, 3))
    """,
    "keyword comparison": """
        class Name(str):
            __hash__ = str.__hash__
            def __eq__(self, other):
                stall()
        call = lambda: FILLED((10, 6), 3, **{Name("color"): (1, 2, 3)})
    """,
    "pygame lookup": """
        import builtins
        builtins.__getattr__ = stall  # reached once `pygame` is missing from the module
        del fs.pygame
        call = lambda: FILLED((10, 6), 3, (1, 2, 3))
    """,
    "Surface": """
        fake_pygame(Surface=stall)
        call = lambda: FILLED((10, 6), 3, (1, 2, 3))
    """,
    "fill": """
        fake_pygame(fill=stall)
        call = lambda: FILLED((10, 6), 0, (1, 2, 3))
    """,
    "pixels3d": """
        fake_pygame(pixels3d=stall)
        call = lambda: OUTLINE((10, 6), 3, 1.0, (1, 2, 3))
    """,
    "pixels_alpha": """
        fake_pygame(pixels_alpha=stall)
        call = lambda: FILLED((10, 6), 3, (1, 2, 3))
    """,
    "buffer request": """
        fake_pygame(pixels_alpha=lambda s: StallingExport(s.alpha, "request"))
        call = lambda: FILLED((10, 6), 3, (1, 2, 3))
    """,
    "buffer release after drawing": """
        fake_pygame(pixels3d=lambda s: StallingExport(s.rgb, "release"))
        call = lambda: OUTLINE((10, 6), 3, 1.0, (1, 2, 3))
    """,
    "buffer release on failure": """
        fake_pygame(pixels_alpha=lambda s: StallingExport(s.alpha, "release"))
        call = lambda: FILLED((10, 6), 3, (1, 2, 256))
    """,
    "surface dropped on failure": """
        fake_pygame(__del__=stall)
        call = lambda: FILLED((10, 6), 3, None)
    """,
}


def script(path):
    return PRELUDE + textwrap.dedent(PATHS[path]) + EPILOGUE


@pytest.fixture(scope="module")
def exits():
    """Every path's process, started together; each test waits for its own."""
    with started({path: [sys.executable, "-c", script(path)] for path in PATHS}) as processes:
        yield processes


@pytest.mark.parametrize("path", PATHS)
def test_exit_status_is_the_one_asked_for(exits, path):
    out, err = exits[path].communicate(timeout=120)
    assert "terminate called" not in err
    assert exits[path].returncode == EXIT_STATUS, err

