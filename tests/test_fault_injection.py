"""Failures of the module's `pygame`: every call out failing in turn, and every kind of array
that `pixels3d` and `pixels_alpha` could hand back. Each gives its exact exception and
traceback entries and leaves nothing held; arrays that could lead to a wild write are tried in
a forked child, so that a crash or a sanitizer report fails the test instead of the run."""

import builtins
import os
import pickle
import signal
import sys
import traceback
import warnings

import numpy as np
import pygame
import pytest
from entries import FILLED, OUTLINE, SOURCE_FILE, module_entries
from leakcheck import assert_no_leak, raises
from numpy.lib.stride_tricks import as_strided

from vestra_ui.fast.shapes import fast_shapes

SIZE = (10, 6)
W, H = SIZE
COLOR = (10, 20, 30, 200)
FILLED_LINES = dict(first=75, surface=84, fill=87, rgb=94, alpha=95)
OUTLINE_LINES = dict(first=19, surface=33, rgb=35, alpha=36)


def draw_filled(radius=3):
    return fast_shapes._create_rounded_rect_surface_optimized(SIZE, radius, COLOR)


def draw_outline():
    return fast_shapes._create_outlined_rounded_rect_sdf(SIZE, 3, 2.0, COLOR)


# (name in entries, call, lines)
FUNCTIONS = {
    "filled": (FILLED, draw_filled, FILLED_LINES),
    "outline": (OUTLINE, draw_outline, OUTLINE_LINES),
}


class InjectedFault(Exception):
    pass


def raiser(name):
    def fail(*args):
        raise InjectedFault(name)

    return fail


def forgetful(fake, scenario):
    """The scenario with the fake's record of calls cleared first, so that the record's own
    growth is not taken for a leak."""

    def run():
        fake.calls.clear()
        scenario()

    return run


def run_isolated(func):
    """func() in a forked child; its picklable result, or the test fails with what the child
    raised, the signal that ended it, or the exit status a sanitizer report gives."""
    sys.stdout.flush()
    sys.stderr.flush()
    read_end, write_end = os.pipe()
    # Under pytest-xdist the worker has a second thread, the reader of its channel to pytest, and
    # the interpreter warns at a fork that such a thread may hold a lock the child needs. The
    # child runs `func` and writes to its own pipe: it takes no lock that thread holds.
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", r"This process \(pid=\d+\) is multi-threaded",
                                DeprecationWarning)
        pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            payload = ("ok", func())
        except BaseException:
            payload = ("error", traceback.format_exc())
        with os.fdopen(write_end, "wb") as pipe:
            pickle.dump(payload, pipe)
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        pytest.fail(f"child ended by {signal.Signals(os.WTERMSIG(status)).name}")
    if os.WEXITSTATUS(status) != 0 or not data:
        pytest.fail(f"child exited with status {os.WEXITSTATUS(status)} (sanitizer report?)")
    kind, value = pickle.loads(data)
    if kind == "error":
        pytest.fail("in the child:\n" + value)
    return value


def test_isolation_fails_on_a_dead_child():
    # SIGKILL, not SIGSEGV: a sanitizer would catch the latter and report it as a crash.
    with pytest.raises(pytest.fail.Exception, match="ended by SIGKILL"):
        run_isolated(lambda: os.kill(os.getpid(), signal.SIGKILL))
    with pytest.raises(pytest.fail.Exception, match="exited with status 3"):
        run_isolated(lambda: os._exit(3))
    assert run_isolated(lambda: "fine") == "fine"


def report(call):
    """(exception type, text, module entries, frames after the module's entries) of a call that
    must fail."""
    try:
        call()
    except Exception as exc:
        tb, frames = exc.__traceback__, []
        while tb is not None:
            frames.append(tb.tb_frame.f_code)
            tb = tb.tb_next
        codes = [c.co_filename == SOURCE_FILE for c in frames]
        inner = [c.co_name for c in frames[len(codes) - codes[::-1].index(True):]] if any(codes) else []
        return type(exc), str(exc), module_entries(exc), inner
    raise AssertionError("the call did not fail")


# Call outs. Each case breaks the fake and names the step that must report it; the
# exception is what the interpreter raises for the missing attribute or what the fake raised.
def del_attr(path):
    def inject(fake, monkeypatch):
        owner, name = path.rsplit(".", 1) if "." in path else ("", path)
        monkeypatch.delattr(eval("fake." + owner) if owner else fake, name)

    return inject


def set_attr(path, value):
    def inject(fake, monkeypatch):
        owner, name = path.rsplit(".", 1) if "." in path else ("", path)
        monkeypatch.setattr(eval("fake." + owner) if owner else fake, name, value)

    return inject


def unbind_pygame(fake, monkeypatch):
    monkeypatch.delattr(fast_shapes, "pygame")


def unbind_pygame_during(method):
    """`method` of the fake still works but removes `pygame` from the module on its way out:
    the next step must look the name up afresh and fail."""

    def inject(fake, monkeypatch):
        owner = fake if method == "Surface" else fake.surfarray
        original = getattr(owner, method)

        def call_then_unbind(*args):
            result = original(*args)
            del fast_shapes.pygame
            return result

        monkeypatch.setattr(owner, method, call_then_unbind)
        monkeypatch.setattr(fast_shapes, "pygame", fake)  # restored afterwards

    return inject


CALL_OUTS = {
    # case: (injection, step, exception, text, functions)
    "Surface missing": (del_attr("Surface"), "surface", AttributeError,
                        "module 'pygame' has no attribute 'Surface'", "filled outline"),
    "Surface raises": (set_attr("Surface", raiser("Surface")), "surface", InjectedFault,
                       "Surface", "filled outline"),
    "SRCALPHA missing": (del_attr("SRCALPHA"), "surface", AttributeError,
                         "module 'pygame' has no attribute 'SRCALPHA'", "filled outline"),
    "pygame unbound": (unbind_pygame, "surface", NameError, "name 'pygame' is not defined",
                       "filled outline"),
    "surfarray missing": (del_attr("surfarray"), "rgb", AttributeError,
                          "module 'pygame' has no attribute 'surfarray'", "filled outline"),
    "pixels3d missing": (del_attr("surfarray.pixels3d"), "rgb", AttributeError,
                         "module 'pygame.surfarray' has no attribute 'pixels3d'",
                         "filled outline"),
    "pixels3d raises": (set_attr("surfarray.pixels3d", raiser("pixels3d")), "rgb",
                        InjectedFault, "pixels3d", "filled outline"),
    "pygame unbound by Surface": (unbind_pygame_during("Surface"), "rgb", NameError,
                                  "name 'pygame' is not defined", "filled outline"),
    "pixels_alpha missing": (del_attr("surfarray.pixels_alpha"), "alpha", AttributeError,
                             "module 'pygame.surfarray' has no attribute 'pixels_alpha'",
                             "filled outline"),
    "pixels_alpha raises": (set_attr("surfarray.pixels_alpha", raiser("pixels_alpha")),
                            "alpha", InjectedFault, "pixels_alpha", "filled outline"),
    "pygame unbound by pixels3d": (unbind_pygame_during("pixels3d"), "alpha", NameError,
                                   "name 'pygame' is not defined", "filled outline"),
    "fill missing": (del_attr("Surface.fill"), "fill", AttributeError,
                     "'Surface' object has no attribute 'fill'", "filled"),
    "fill raises": (set_attr("Surface.fill", raiser("fill")), "fill", InjectedFault, "fill",
                    "filled"),
}
CALL_OUT_CASES = [(case, func) for case, spec in CALL_OUTS.items() for func in spec[4].split()]


def call_for(func, step):
    name, draw, lines = FUNCTIONS[func]
    return (lambda: draw(radius=0)) if step == "fill" else draw


@pytest.mark.parametrize("case, func", CALL_OUT_CASES)
def test_call_out_failure(fake_pygame, monkeypatch, case, func):
    inject, step, exc_type, text, _ = CALL_OUTS[case]
    name, _, lines = FUNCTIONS[func]
    inject(fake_pygame, monkeypatch)
    call = call_for(func, step)

    got_type, got_text, entries, inner = report(call)
    assert (got_type, got_text) == (exc_type, text)
    assert entries == [(name, lines["first"]), (name, lines[step])]
    if exc_type is InjectedFault:  # the fake's own frame stays inside the module's entries
        assert inner == ["fail"]
    # The surface made before the failure is gone with the exception.
    assert len(fake_pygame.live) == 0
    assert_no_leak(forgetful(fake_pygame, raises(exc_type, text, call)), [fake_pygame, COLOR],
                   calls=50, rounds=3)
    assert len(fake_pygame.live) == 0


def test_pygame_found_among_builtins(fake_pygame, monkeypatch):
    monkeypatch.delattr(fast_shapes, "pygame")
    monkeypatch.setattr(builtins, "pygame", fake_pygame, raising=False)
    surface = draw_outline()
    assert [c[0] for c in fake_pygame.calls] == ["Surface", "pixels3d", "pixels_alpha"]
    assert fake_pygame.calls[0] == ("Surface", SIZE, fake_pygame.SRCALPHA)
    assert type(fake_pygame.calls[0][1]) is tuple and surface.size == SIZE


def test_fill_gets_the_colour_object_unexamined(fake_pygame):
    for color in [None, (), (1, 2, 3, 4, 5, 6), ("not", "a", "colour")]:
        fake_pygame.calls.clear()
        surface = fast_shapes._create_rounded_rect_surface_optimized((1, 1), 5, color)
        assert fake_pygame.calls[1] == ("fill", color) and fake_pygame.calls[1][1] is color
        assert not surface.rgb.any() and not surface.alpha.any()


# Arrays handed back by pixels3d (axis "rgb") or pixels_alpha (axis "alpha"). Each entry makes
# the array for the surface's (w, h); the expected text may use {name}.
def too_small(shape):
    return np.zeros(shape, np.uint8)


def read_only(shape):
    array = np.zeros(shape, np.uint8)
    array.flags.writeable = False
    return array


BAD_ARRAYS = {
    "None": (lambda shape: None, TypeError, "{name}() returned None instead of an array"),
    "int": (lambda shape: 5, TypeError, "a bytes-like object is required, not 'int'"),
    "list": (lambda shape: np.zeros(shape, np.uint8).tolist(), TypeError,
             "a bytes-like object is required, not 'list'"),
    "bytes": (lambda shape: bytes(int(np.prod(shape))), BufferError, "Object is not writable."),
    "read-only": (read_only, ValueError, "buffer source array is read-only"),
    "one axis": (lambda shape: np.zeros(int(np.prod(shape)), np.uint8), ValueError,
                 "Buffer has wrong number of dimensions (expected {ndim}, got 1)"),
    "big-endian": (lambda shape: np.zeros(shape, ">u2"), ValueError,
                   "Big-endian buffer not supported on little-endian compiler"),
    "16-bit items": (lambda shape: np.zeros(shape, "<u2"), ValueError,
                     "Buffer dtype mismatch, expected 'uint8_t' but got 'unsigned short'"),
    "narrower": (lambda shape: too_small((shape[0] - 1, *shape[1:])), ValueError, "{small}"),
    "shorter": (lambda shape: too_small((shape[0], shape[1] - 1, *shape[2:])), ValueError,
                "{small}"),
    "empty": (lambda shape: too_small((0,) * len(shape)), ValueError, "{small}"),
}
SMALL = {
    "rgb": "pixels3d() returned an array of shape ({}); drawing needs at least (10, 6, 3)",
    "alpha": "pixels_alpha() returned an array of shape ({}); drawing needs at least (10, 6)",
}
SHAPE = {"rgb": (W, H, 3), "alpha": (W, H)}
METHOD = {"rgb": "pixels3d", "alpha": "pixels_alpha"}


def expected_text(text, axis, array):
    shape = getattr(array, "shape", ())
    return text.format(name=METHOD[axis], ndim=len(SHAPE[axis]),
                       small=SMALL[axis].format(", ".join(map(str, shape))))


BAD_ARRAY_CASES = [(case, axis, func) for case in BAD_ARRAYS for axis in SHAPE
                   for func in FUNCTIONS]


@pytest.mark.parametrize("case, axis, func", BAD_ARRAY_CASES)
def test_bad_array(fake_pygame, monkeypatch, case, axis, func):
    make, exc_type, text = BAD_ARRAYS[case]
    name, draw, lines = FUNCTIONS[func]
    array = make(SHAPE[axis])
    monkeypatch.setattr(fake_pygame.surfarray, METHOD[axis], lambda surface: array)
    text = expected_text(text, axis, array)

    def in_child():
        before = sys.getrefcount(array)
        outcome = report(draw)[:3]
        held = sys.getrefcount(array) - before, len(fake_pygame.live)
        assert_no_leak(forgetful(fake_pygame, raises(exc_type, text, draw)), [array, fake_pygame],
                       calls=50, rounds=3)
        return outcome, held

    (got_type, got_text, entries), held = run_isolated(in_child)
    assert (got_type, got_text) == (exc_type, text)
    assert entries == [(name, lines["first"]), (name, lines[axis])]
    assert held == (0, 0), "references to the array or the surface left after the failure"


# Arrays with unusual but valid layouts: every pixel lands where the strides say, and nothing
# outside the pixels of the surface is written. Each layout makes a view of a base array; the
# base is filled with a sentinel first.
SENTINEL = 0xAB
LAYOUTS = {
    "negative strides": ((W, H, 3), (W, H), lambda b: b[::-1, ::-1, ::-1], lambda b: b[::-1, ::-1]),
    "padded rows and channels": ((W + 3, H + 2, 5), (W + 3, H + 2),
                                 lambda b: b[1:W + 1, 2:H + 2, 1:4], lambda b: b[2:W + 2, 1:H + 1]),
    "channel-major": ((3, H, W), (H, W), lambda b: b.transpose(2, 1, 0), lambda b: b.T),
    "larger than the surface": ((W + 4, H + 1, 4), (W + 2, H + 3), lambda b: b, lambda b: b),
}


def real_pixels(monkeypatch, draw):
    with monkeypatch.context() as patch:
        patch.setattr(fast_shapes, "pygame", pygame)
        surface = draw()
        return pygame.surfarray.array3d(surface), pygame.surfarray.array_alpha(surface)


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("func", FUNCTIONS)
def test_array_layouts(fake_pygame, monkeypatch, layout, func):
    rgb_shape, alpha_shape, rgb_of, alpha_of = LAYOUTS[layout]
    draw = FUNCTIONS[func][1]
    want_rgb, want_alpha = real_pixels(monkeypatch, draw)
    rgb_base = np.full(rgb_shape, SENTINEL, np.uint8)
    alpha_base = np.full(alpha_shape, SENTINEL, np.uint8)
    monkeypatch.setattr(fake_pygame.surfarray, "pixels3d", lambda s: rgb_of(rgb_base))
    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", lambda s: alpha_of(alpha_base))

    def in_child():
        draw()
        return rgb_base, alpha_base

    got_rgb, got_alpha = run_isolated(in_child)
    expected_rgb = np.full(rgb_shape, SENTINEL, np.uint8)
    expected_alpha = np.full(alpha_shape, SENTINEL, np.uint8)
    rgb_of(expected_rgb)[:W, :H, :3] = want_rgb
    alpha_of(expected_alpha)[:W, :H] = want_alpha
    np.testing.assert_array_equal(got_rgb, expected_rgb)
    np.testing.assert_array_equal(got_alpha, expected_alpha)


@pytest.mark.parametrize("func", FUNCTIONS)
def test_zero_strides(fake_pygame, monkeypatch, func):
    """Every pixel is written to the same bytes, in drawing order: the last pixel's values
    remain, and the bytes around them are untouched."""
    draw = FUNCTIONS[func][1]
    want_rgb, want_alpha = real_pixels(monkeypatch, draw)
    rgb_base = np.full(3, SENTINEL, np.uint8)
    alpha_base = np.full(3, SENTINEL, np.uint8)
    rgb = as_strided(rgb_base[1:], shape=(W, H, 3), strides=(0, 0, 0))
    alpha = as_strided(alpha_base[1:], shape=(W, H), strides=(0, 0))
    monkeypatch.setattr(fake_pygame.surfarray, "pixels3d", lambda s: rgb)
    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", lambda s: alpha)

    def in_child():
        draw()
        return rgb_base, alpha_base

    got_rgb, got_alpha = run_isolated(in_child)
    assert got_rgb.tolist() == [SENTINEL, want_rgb[W - 1, H - 1, 2], SENTINEL]
    assert got_alpha.tolist() == [SENTINEL, want_alpha[W - 1, H - 1], SENTINEL]


class Exporter:
    """An array whose buffer protocol runs Python code (`__buffer__`, `__release_buffer__`):
    it counts exports and releases, and notes whether an exception was pending at a release,
    which the module must have set aside."""

    def __init__(self, array, fail=None, log=None, name=None):
        self.array, self.fail = array, fail
        self.exports = self.releases = 0
        self.pending_at_release = []
        self.log, self.name = log, name

    def __buffer__(self, flags):
        if self.fail is not None:
            raise self.fail("__buffer__")
        view = memoryview(self.array)
        self.exports += 1
        return view

    def __release_buffer__(self, view):
        import ctypes

        occurred = ctypes.pythonapi.PyErr_Occurred
        occurred.restype = ctypes.c_void_p
        self.pending_at_release.append(bool(occurred()))
        self.releases += 1
        if self.log is not None:
            self.log.append(self.name)
        view.release()


@pytest.mark.parametrize("func", FUNCTIONS)
def test_exporter_refusing_the_buffer(fake_pygame, monkeypatch, func):
    name, draw, lines = FUNCTIONS[func]
    exporter = Exporter(None, fail=InjectedFault)
    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", lambda s: exporter)
    got_type, got_text, entries, inner = report(draw)
    assert (got_type, got_text) == (InjectedFault, "__buffer__")
    assert entries == [(name, lines["first"]), (name, lines["alpha"])]
    assert inner == ["__buffer__"]
    assert len(fake_pygame.live) == 0


# After both views exist: a drawing call, and a colour that fails once the views are held.
RELEASE_CASES = {
    "filled draws": (lambda: draw_filled(), None),
    "outline draws": (lambda: draw_outline(), None),
    "filled, bad blue": (lambda: fast_shapes._create_rounded_rect_surface_optimized(
        SIZE, 3, (1, 2, 300)), OverflowError),
    "outline, colour None": (lambda: fast_shapes._create_outlined_rounded_rect_sdf(
        SIZE, 3, 2.0, None), TypeError),
}


@pytest.mark.parametrize("case", RELEASE_CASES)
def test_buffers_released_once_with_no_exception_pending(fake_pygame, monkeypatch, case):
    call, exc_type = RELEASE_CASES[case]
    rgb = Exporter(np.zeros((W, H, 3), np.uint8))
    alpha = Exporter(np.zeros((W, H), np.uint8))
    monkeypatch.setattr(fake_pygame.surfarray, "pixels3d", lambda s: rgb)
    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", lambda s: alpha)
    if exc_type is None:
        surface = call()
        assert rgb.array.any() and alpha.array.any()
        assert list(fake_pygame.live) == [surface]
    else:
        with pytest.raises(exc_type):
            call()
        assert len(fake_pygame.live) == 0
    for exporter in (rgb, alpha):
        assert (exporter.exports, exporter.releases) == (1, 1)
        assert exporter.pending_at_release == [False]


@pytest.mark.parametrize("case", RELEASE_CASES)
def test_release_order_surface_then_colour_then_alpha(fake_pygame, monkeypatch, case):
    """A failure drops the surface first, then releases the colour view and the alpha view;
    a drawing call hands the surface back and releases the views in the same order."""
    call, exc_type = RELEASE_CASES[case]
    log = []
    rgb = Exporter(np.zeros((W, H, 3), np.uint8), log=log, name="rgb")
    alpha = Exporter(np.zeros((W, H), np.uint8), log=log, name="alpha")
    monkeypatch.setattr(fake_pygame.surfarray, "pixels3d", lambda s: rgb)
    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", lambda s: alpha)
    monkeypatch.setattr(fake_pygame.Surface, "__del__", lambda self: log.append("surface"),
                        raising=False)
    if exc_type is None:
        surface = call()
        assert log == ["rgb", "alpha"]
        del surface
        assert log == ["rgb", "alpha", "surface"]
    else:
        with pytest.raises(exc_type):
            call()
        assert log == ["surface", "rgb", "alpha"]


@pytest.mark.parametrize("func", FUNCTIONS)
def test_failed_alpha_view_drops_the_surface_before_the_colour_view(fake_pygame, monkeypatch,
                                                                     func):
    log = []
    rgb = Exporter(np.zeros((W, H, 3), np.uint8), log=log, name="rgb")
    monkeypatch.setattr(fake_pygame.surfarray, "pixels3d", lambda s: rgb)

    def refuse(surface):
        del surface  # the exception's frame must not keep the surface alive
        raise InjectedFault("pixels_alpha")

    monkeypatch.setattr(fake_pygame.surfarray, "pixels_alpha", refuse)
    monkeypatch.setattr(fake_pygame.Surface, "__del__", lambda self: log.append("surface"),
                        raising=False)
    with pytest.raises(InjectedFault):
        FUNCTIONS[func][1]()
    assert log == ["surface", "rgb"]


@pytest.mark.parametrize("size", [(-3, 5), (5, -3), (-2**31, -1), (0, 0)])
@pytest.mark.parametrize("func", FUNCTIONS)
def test_sizes_below_one_that_pygame_accepts(fake_pygame, size, func):
    """A `pygame` that makes surfaces of such sizes gets empty arrays back: nothing is drawn and
    nothing is written."""
    calls = {
        "filled": lambda: fast_shapes._create_rounded_rect_surface_optimized(size, 3, COLOR),
        "outline": lambda: fast_shapes._create_outlined_rounded_rect_sdf(size, 3, 2.0, COLOR),
    }

    def in_child():
        surface = calls[func]()
        return surface.size, surface.rgb.size, surface.alpha.size, [c[0] for c in fake_pygame.calls]

    got_size, rgb_size, alpha_size, steps = run_isolated(in_child)
    assert got_size == size and rgb_size == alpha_size == 0
    assert steps == (["Surface", "fill"] if func == "filled" else
                     ["Surface", "pixels3d", "pixels_alpha"])
