"""The interpreter ending while a daemon thread is inside a public function, in a callback that
lets the lock go: the process still ends with the status the program asked for. One subprocess
per path through the public layer's own conversions; the main thread exits once the daemon thread
is in the callback, where it stays."""

import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

SCRIPT = """
import numbers, sys, threading, time
from vestra_ui.fast.shapes import rounded_rect, rounded_rect_outline

entered = threading.Event()
on_daemon = False

def stall(value):
    # On the daemon thread: lets the lock go again and again until the interpreter ends the thread.
    if not on_daemon:
        return value
    entered.set()
    while True:
        time.sleep(0.001)

class SlowReal:
    def __float__(self):
        return stall(3.0)

class SlowIntegral(SlowReal):
    def __int__(self):
        return stall(3)

numbers.Real.register(SlowReal)
numbers.Integral.register(SlowIntegral)
calls = {{
    "size item": lambda: rounded_rect((SlowIntegral(), 4), 1, (1, 2, 3)),
    "radius": lambda: rounded_rect((4, 4), SlowReal(), (1, 2, 3)),
    "width": lambda: rounded_rect_outline((4, 4), 1, SlowReal(), (1, 2, 3)),
    "color channel": lambda: rounded_rect((4, 4), 1, [SlowIntegral(), 2, 3]),
}}
call = calls[{path!r}]

call()  # the first call loads pygame and the drawing module in the main thread
on_daemon = True
threading.Thread(target=call, daemon=True).start()
entered.wait()  # the daemon thread is inside the call, in the callback
sys.exit(3)
"""


@pytest.mark.parametrize("path", ["size item", "radius", "width", "color channel"])
def test_exit_during_a_conversion_callback_keeps_the_exit_status(path):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(SCRIPT.format(path=path))],
                            capture_output=True, text=True, timeout=60, cwd=Path(__file__).parent)
    assert result.returncode == 3, result.stderr
    assert "terminate" not in result.stderr
