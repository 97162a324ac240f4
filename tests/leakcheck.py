"""Leak check for any test: run a scenario many times and require that it leaves nothing
behind, neither allocated blocks nor references to the objects it uses.

    assert_no_leak(lambda: f((10, 6), 3, color), watch=[color])
    assert_no_leak(raises(TypeError, "...", f, None, 3, color), watch=[color])

The first calls warm up the caches that fill once (interned names, the code objects behind
traceback entries, warning registries). After that the scenario runs in rounds; a real leak
grows the block count in every round, by at least one block per call, while the interpreter's
own housekeeping grows it in some rounds only, by a few blocks. Reference counts of the watched
objects must come back exactly, round after round.
"""

import gc
import sys

__all__ = ["assert_no_leak", "raises"]


def raises(exc_type, message, func, *args, **kwargs):
    """A scenario that calls func and requires exactly `exc_type` with text `message` (any
    text when `message` is None)."""

    def scenario():
        try:
            func(*args, **kwargs)
        except exc_type as exc:
            if type(exc) is not exc_type or message is not None and str(exc) != message:
                raise AssertionError(f"got {type(exc).__name__}({str(exc)!r}), "
                                     f"wanted {exc_type.__name__}({message!r})") from None
        else:
            raise AssertionError(f"no exception, wanted {exc_type.__name__}({message!r})")

    return scenario


def _measure(watch):
    gc.collect()
    return sys.getallocatedblocks(), [sys.getrefcount(obj) for obj in watch]


def assert_no_leak(scenario, watch=(), *, warmup=20, rounds=8, calls=100, slack=4):
    """Run `scenario()` warmup + rounds * calls times; fail if some call leaks.

    `watch`: objects whose reference counts must not grow (the scenario's arguments, the
    arrays it hands out, ...). `slack`: blocks of growth tolerated in the quietest round; a
    leak of one block every `calls / slack` calls or more is caught. Other threads of the test
    run (a parallel runner's own) allocate in bursts whenever a scenario lets the interpreter
    lock go; a leak grows the count in every round, so enough rounds find a quiet one.
    """
    watch = list(watch)
    for _ in range(warmup):
        scenario()
    block_growth = []
    ref_growth = []
    blocks, refs = _measure(watch)
    for _ in range(rounds):
        for _ in range(calls):
            scenario()
        new_blocks, new_refs = _measure(watch)
        block_growth.append(new_blocks - blocks)
        ref_growth.append([b - a for a, b in zip(refs, new_refs)])
        blocks, refs = new_blocks, new_refs
    grown = [i for i in range(len(watch)) if any(round_[i] for round_ in ref_growth)]
    assert not grown, (
        f"reference counts changed over {rounds} rounds of {calls} calls: "
        + "; ".join(f"{type(watch[i]).__name__} at {i}: {[r[i] for r in ref_growth]}"
                    for i in grown))
    assert min(block_growth) <= slack, (
        f"allocated blocks grew in every round of {calls} calls: {block_growth}")
