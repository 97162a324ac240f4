"""Any mix of arguments, in any call style: each call returns a correct surface or raises an
ordinary exception, never SystemError, and reports nothing as unraisable.

A returned surface is checked against the same call made with plain ints and floats, the values
that the conversions should have obtained from the odd objects, so a conversion that reads an
argument differently from the documented rules shows up as different pixels."""

import math
import random
import sys
import warnings

import numpy as np
import pygame
import pytest
from entries import FILLED, OUTLINE, SOURCE_FILE
from hypothesis import HealthCheck, Phase, assume, event, given, settings
from hypothesis import strategies as st

from vestra_ui.fast.shapes import fast_shapes

filled = fast_shapes._create_rounded_rect_surface_optimized
outline = fast_shapes._create_outlined_rounded_rect_sdf
PARAMS = {filled: ("size", "radius", "color"), outline: ("size", "radius", "width", "color")}
QUALNAME = {filled: FILLED, outline: OUTLINE}

FUZZ = settings(derandomize=True, max_examples=800, deadline=None, database=None,
                phases=[Phase.explicit, Phase.generate, Phase.shrink],
                suppress_health_check=[HealthCheck.too_slow, HealthCheck.filter_too_much,
                                       HealthCheck.data_too_large])
MAX_PIXELS = 1 << 12  # larger surfaces only cost time


class Boom(Exception):
    pass


class MyInt(int):
    pass


class MyFloat(float):
    pass


class Odd:
    """An object whose conversion slot returns whatever it is given, or raises a new instance
    of the exception class it is given (an instance raised twice would carry both
    tracebacks)."""

    def __init__(self, value):
        self.value = value

    def _give(self):
        if isinstance(self.value, type) and issubclass(self.value, BaseException):
            raise self.value("slot")
        return self.value

    def __repr__(self):
        return f"{type(self).__name__}({self.value!r})"


class OddInt(Odd):
    def __int__(self):
        return self._give()


class OddFloat(Odd):
    def __float__(self):
        return self._give()


class OddIndex(Odd):
    def __index__(self):
        return self._give()


class EqRaises(str):
    __hash__ = str.__hash__

    def __eq__(self, other):
        raise Boom("__eq__")


class EqAlways(str):
    __hash__ = str.__hash__

    def __eq__(self, other):
        return True


class EqNotImplemented(str):
    __hash__ = str.__hash__

    def __eq__(self, other):
        return NotImplemented


class FalsyBoom:
    def __bool__(self):
        raise Boom("__bool__")


class EqOddResult(str):
    __hash__ = str.__hash__

    def __eq__(self, other):
        return FalsyBoom()


BOUNDARY_INTS = [0, 1, -1, 2, 3, 255, 256, 2**31 - 1, -2**31, 2**31, -2**31 - 1, 2**32,
                 2**63 - 1, 2**63, -2**63, -2**63 - 1, 2**64, 2**64 - 1, 10**30, -10**30]
ints = st.one_of(st.integers(-4, 40), st.integers(-300, 300), st.integers(),
                 st.sampled_from(BOUNDARY_INTS), st.booleans())
floats = st.one_of(st.floats(-50, 300), st.floats(allow_nan=True, allow_infinity=True),
                   st.sampled_from([math.nan, -math.nan, math.inf, -math.inf, -0.0, 1e300,
                                    -1e300, 3.5e38, 2.5, -2.5, 255.9, -0.5, -1.5]))
returns = st.one_of(ints, floats, st.builds(MyInt, st.integers(-3, 300)),
                    st.builds(MyFloat, st.floats(-3, 300)), st.sampled_from(
                        [None, "7", b"7", Boom, ValueError, OverflowError, ZeroDivisionError]))
odd = st.one_of(st.builds(OddInt, returns), st.builds(OddFloat, returns),
                st.builds(OddIndex, returns))
scalars = st.one_of(
    ints, floats, odd,
    st.builds(MyInt, ints), st.builds(MyFloat, st.floats(allow_nan=True)),
    st.text(max_size=4), st.sampled_from(["12", " 7 ", "-3", "1_0", "0x10", "", "nan"]),
    st.none(), st.binary(max_size=3), st.just(object()),
)
anything = st.recursive(scalars, lambda inner: st.tuples(inner, inner) | st.lists(inner, max_size=4).map(tuple), max_leaves=6)
# Each argument is mostly a value that converts, so that a fair share of calls draw and their
# pixels are checked; the rest is anything at all.
small_ints = st.integers(-2, 24)
plain_size_items = st.one_of(small_ints, small_ints.map(float), small_ints.map(str),
                             small_ints.map(MyInt), small_ints.map(OddIndex))
size_items = st.one_of(plain_size_items, plain_size_items, plain_size_items, scalars)
sizes = st.one_of(st.tuples(size_items, size_items), st.tuples(size_items, size_items),
                  st.tuples(size_items, size_items), st.lists(size_items, max_size=4).map(tuple),
                  st.none(), anything)
plain_channels = st.one_of(st.integers(0, 255), st.floats(0, 255.99), st.booleans(),
                           st.integers(0, 255).map(MyInt), st.integers(0, 255).map(OddInt))
channel_items = st.one_of(plain_channels, plain_channels, plain_channels, scalars)
plain_colors = st.lists(plain_channels, min_size=3, max_size=5).map(tuple)
colors = st.one_of(plain_colors, plain_colors, st.lists(channel_items, min_size=3, max_size=5).map(tuple),
                   st.lists(channel_items, max_size=6).map(tuple), st.none(), anything)
plain_radii = st.one_of(small_ints, st.floats(-3, 20), st.integers(-2**31, 2**31 - 1),
                        small_ints.map(OddInt))
radii = st.one_of(plain_radii, plain_radii, plain_radii, ints, scalars)
plain_widths = st.one_of(st.floats(-2, 8), small_ints, small_ints.map(lambda v: OddFloat(v / 2)),
                         small_ints.map(OddIndex))
widths = st.one_of(plain_widths, plain_widths, plain_widths, floats, ints, scalars)


def model_int(obj):
    """What the integer conversion gives on success (for the cross-check only)."""
    return int(obj) if isinstance(obj, (int, float)) else int(obj.__int__())


def plain_size_item(item):
    value = int(item)
    return value if -2**31 <= value < 2**31 else None


def too_big(size):
    """Would this size make a surface too large to be worth drawing?"""
    if type(size) is not tuple or len(size) < 2:
        return False
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            w, h = plain_size_item(size[0]), plain_size_item(size[1])
    except Exception:
        return False
    return w is not None and h is not None and w > 0 and h > 0 and w * h > MAX_PIXELS


def plain_arguments(func, size, radius, width, color):
    """The same call with exact ints and floats in place of every converted value."""
    w, h = int(size[0]), int(size[1])
    r = model_int(radius)
    half_w, half_h = int(w / 2), int(h / 2)  # truncating toward zero
    small_radius = min(r, half_w, half_h) < 1
    if func is filled and small_radius:
        plain_color = color  # handed to fill() unexamined
    elif func is filled and len(color) > 3 and model_int(color[3]) == 0:
        plain_color = (0, 0, 0, 0)
    else:
        plain_color = tuple(model_int(c) for c in color[:4])
    if func is filled:
        return (w, h), r, plain_color
    with np.errstate(over="ignore"):
        plain_width = float(np.float32(float(width)))
    return (w, h), r, plain_width, plain_color


def pixels(surface):
    return pygame.surfarray.array3d(surface).tobytes() + pygame.surfarray.array_alpha(surface).tobytes()


def check_call(func, args, kwargs, bound, must_fail=False):
    """Calls func; checks the surface or the exception. `bound` is the arguments by parameter
    name when it is known how the call binds them, else None; `must_fail` when it cannot bind."""
    try:
        surface = func(*args, **kwargs)
    except SystemError:
        raise
    except Exception as exc:
        event(f"raised {type(exc).__name__}")
        tb = exc.__traceback__
        while tb is not None:
            code = tb.tb_frame.f_code
            if code.co_filename == SOURCE_FILE:
                assert code.co_name == QUALNAME[func] and tb.tb_lineno > 0
            tb = tb.tb_next
        return
    event("returned a surface")
    assert not must_fail, "a call that binds no arguments returned"
    assert type(surface) is pygame.Surface
    assert sys.getrefcount(surface) == 2
    assert not surface.get_locked()
    assert surface.get_flags() & pygame.SRCALPHA
    if bound is None:
        return
    size = bound["size"]
    assert surface.get_size() == (int(size[0]), int(size[1]))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        plain = plain_arguments(func, **{"width": None, **bound})
    assert pixels(func(*plain)) == pixels(surface), f"plain arguments {plain}"


class Unraisable:
    def __enter__(self):
        self.seen, self.hook = [], sys.unraisablehook
        sys.unraisablehook = self.seen.append
        return self

    def __exit__(self, *exc):
        sys.unraisablehook = self.hook
        assert not self.seen, [(u.exc_type, u.exc_value, u.object) for u in self.seen]


@pytest.mark.parametrize("func", [filled, outline], ids=["filled", "outline"])
@FUZZ
@given(data=st.data(), size=sizes, radius=radii, width=widths, color=colors,
       deprecation=st.sampled_from(["ignore", "error"]))
def test_positional_arguments(func, data, size, radius, width, color, deprecation):
    assume(not too_big(size))
    values = dict(size=size, radius=radius, width=width, color=color)
    bound = {name: values[name] for name in PARAMS[func]}
    with Unraisable(), warnings.catch_warnings():
        warnings.simplefilter(deprecation, DeprecationWarning)
        check_call(func, tuple(bound.values()), {}, bound)


@pytest.mark.parametrize("func", [filled, outline], ids=["filled", "outline"])
@FUZZ
@given(size=st.tuples(plain_size_items, plain_size_items) | st.tuples(plain_size_items, plain_size_items, scalars),
       radius=plain_radii, width=plain_widths, color=plain_colors)
def test_convertible_values_draw_as_plain_numbers(func, size, radius, width, color):
    """Values of every convertible kind, so that most calls draw and are compared with the
    same call made with plain numbers."""
    assume(not too_big(size))
    values = dict(size=size, radius=radius, width=width, color=color)
    bound = {name: values[name] for name in PARAMS[func]}
    with Unraisable(), warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        check_call(func, tuple(bound.values()), {}, bound)


KEY_KINDS = ["str", "str", "str", "EqRaises", "EqAlways", "EqNotImplemented", "EqOddResult",
             "unknown", "repeat"]


@pytest.mark.parametrize("func", [filled, outline], ids=["filled", "outline"])
@FUZZ
@given(data=st.data(), size=st.tuples(small_ints, small_ints), radius=radii,
       width=widths, color=colors)
def test_call_styles(func, data, size, radius, width, color):
    """Positional and keyword mixes, missing and extra arguments, keyword names that are str
    subclasses whose comparison misbehaves."""
    assume(not too_big(size))
    params = PARAMS[func]
    values = dict(size=size, radius=radius, width=width, color=color)
    positional = data.draw(st.integers(0, len(params) + 1), label="positional")
    args = [values[p] for p in params[:positional]] + [1] * max(0, positional - len(params))
    rest = list(params[positional:])
    rest = data.draw(st.permutations(rest), label="keyword order") if rest else []
    dropped = data.draw(st.booleans(), label="drop one") and rest
    if dropped:
        rest = rest[:-1]
    kwargs = {}
    must_fail = dropped or positional > len(params)
    all_plain = not must_fail
    for name in rest:
        kind = data.draw(st.sampled_from(KEY_KINDS), label=f"key kind of {name}")
        if kind == "repeat" and positional == 0:
            kind = "unknown"  # the first parameter's own key may be odd: no second key for it
        if kind == "str":
            kwargs["".join(name)] = values[name]  # an equal string, not the interned one
        elif kind == "unknown":
            kwargs[name + "_"] = values[name]
            must_fail = True
        elif kind == "repeat":
            kwargs[params[0]] = values[name]
            must_fail = True
        else:
            kwargs[globals()[kind](name)] = values[name]
            # A comparison that gives NotImplemented falls back to the string comparison; one
            # that always says yes binds to the first parameter not given positionally.
            all_plain = all_plain and (kind == "EqNotImplemented"
                                       or kind == "EqAlways" and name == params[positional])
    bound = {p: values[p] for p in params} if all_plain else None
    with Unraisable(), warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        check_call(func, tuple(args), kwargs, bound, must_fail)
