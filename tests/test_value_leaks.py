"""The colour, rect and number readers leave nothing behind on any path: the replaced errors
with their causes, a shortened pygame.Color, a nested rect, the surface too large to allocate."""

import subprocess
import sys
import warnings
from pathlib import Path

import pygame
import pytest
from leakcheck import assert_no_leak, raises
from test_values import HasRect, RaisingRect, SelfRect

from vestra_ui.fast.shapes import draw, rounded_rect

SURFACE = pygame.Surface((6, 6), pygame.SRCALPHA)


class Raising:
    def __len__(self):
        raise RuntimeError("len failed")

    def __getitem__(self, index):
        return 0


class RaisingChannel:
    def __int__(self):
        raise RuntimeError("int failed")

    __float__ = None




with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    SHORT = pygame.Color(1, 2, 3, 4)
    SHORT.set_length(3)

RECT = (1, 1, 3, 3)
NESTED = HasRect(HasRect(((1, 1, 3, 3),)))
COLOURS = [(1.5, 2, 3), pygame.Vector3(1, 2, 3), b"\x01\x02\x03", "red"]


def paint(color, rect=RECT, **keywords):
    return draw.rect(SURFACE, color, rect, **keywords)


FAILURES = {
    "colour len raises": (ValueError, paint, Raising()),
    "channel raises": (ValueError, paint, (RaisingChannel(), 0, 0)),
    "channel not a number": (ValueError, paint, (1, "2", 3)),
    "channel out of range": (ValueError, paint, (1, 2, 3.5e9)),
    "colour not a sequence": (TypeError, paint, iter((1, 2, 3))),
    "rect attribute raises": (TypeError, paint, (1, 2, 3), RaisingRect()),
    "rect returns itself": (TypeError, paint, (1, 2, 3), SelfRect()),
    "rect item too large": (TypeError, paint, (1, 2, 3), (1, 2, 3, 10**400)),
    "rect of wrong length": (TypeError, paint, (1, 2, 3), [1, 2, 3]),
    "width too large": (OverflowError, lambda: paint((1, 2, 3), width=10**400)),
    "int colour out of range": (ValueError, rounded_rect, (4, 4), 1, 2**32),
    "surface too large": (pygame.error, rounded_rect, (600000000, 1), 0, (1, 2, 3)),
}


# A fresh process fills the interpreter's caches over its first few hundred calls (seen as a
# shrinking growth, round after round, under the debug allocator): the warm-up covers them. On a
# loaded machine the count also grows in bursts unrelated to the calls (up to 50 blocks in a
# round of 100 calls, in 1 run in 4 under 12 such processes at once); a leak grows it in every
# round, so more rounds find a quiet one without letting a leak through.
WARMUP, ROUNDS = 200, 8


def check_failure(case):
    error, function, *args = FAILURES[case]
    assert_no_leak(raises(error, None, function, *args), [a for a in args if not isinstance(a, int)],
                   warmup=WARMUP, rounds=ROUNDS)


def check_success(case):
    assert_no_leak(SUCCESSES[case], [SHORT, NESTED, *COLOURS], warmup=WARMUP, rounds=ROUNDS)


def in_own_process(check, case):
    """Runs check(case) in a process of its own. In a test worker other threads (the runner's
    own messages) allocate whenever this one lets the interpreter lock go, which drawing does
    and the interpreter does between bytecodes; the count of blocks is then not this test's."""
    code = ("import sys; sys.path.insert(0, sys.argv[1]); import test_value_leaks as t; "
            "getattr(t, sys.argv[2])(sys.argv[3])")
    done = subprocess.run([sys.executable, "-c", code, str(Path(__file__).parent), check.__name__, case],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr


@pytest.mark.parametrize("case", FAILURES)
def test_failure_leaves_nothing(case):
    in_own_process(check_failure, case)


SUCCESSES = {
    "shortened Color": lambda: paint(SHORT),
    "colour forms": lambda: [paint(c) for c in COLOURS],
    "nested rect": lambda: paint((1, 2, 3), NESTED),
    "int colour": lambda: rounded_rect((4, 4), 1, 0x11223344),
}


@pytest.mark.parametrize("case", SUCCESSES)
def test_success_leaves_nothing(case):
    in_own_process(check_success, case)
