"""Every path through the two functions, success or failure, leaves no reference, no allocated
block and no lock on the surface behind."""

import ctypes
import sys
import warnings

import pygame
import pytest
from entries import FILLED, OUTLINE, module_entries
from leakcheck import assert_no_leak, raises

from vestra_ui.fast.shapes import fast_shapes

filled = fast_shapes._create_rounded_rect_surface_optimized
outline = fast_shapes._create_outlined_rounded_rect_sdf
F, O = "filled", "outline"
FUNCS = {F: filled, O: outline}
FIRST_LINE = {F: 75, O: 19}
NAMES = {F: FILLED, O: OUTLINE}


class Boom(Exception):
    pass


class IntRaises:
    def __int__(self):
        raise Boom("__int__")


class IntReturnsStr:
    def __int__(self):
        return "7"


class FloatRaises:
    def __float__(self):
        raise Boom("__float__")


class MyInt(int):
    pass


class IntReturnsSubclass:
    def __int__(self):
        return MyInt(3)


class EqRaises(str):
    __hash__ = str.__hash__

    def __eq__(self, other):
        raise Boom("__eq__")


def vectorcall(func, args, kwnames):
    """Calls func through the fast-call protocol with any keyword names, strings or not,
    which the interpreter's own call syntax never passes."""
    call = ctypes.pythonapi.PyObject_Vectorcall
    call.argtypes = [ctypes.py_object, ctypes.POINTER(ctypes.py_object), ctypes.c_size_t,
                     ctypes.py_object]
    call.restype = ctypes.py_object
    array = (ctypes.py_object * len(args))(*args)
    return call(func, array, len(args) - len(kwnames), kwnames)


SIZE, RGB, RGBA = (10, 6), (255, 0, 0), (255, 0, 0, 128)

# (function, arguments, keyword arguments, exception, text, lines of the entries)
FAILURES = {
    # binding
    "too few": (F, (SIZE, 3), {}, TypeError,
                "_create_rounded_rect_surface_optimized() takes exactly 3 positional arguments "
                "(2 given)", [75]),
    "too many": (O, (SIZE, 3, 1.0, RGB, 5), {}, TypeError,
                 "_create_outlined_rounded_rect_sdf() takes exactly 4 positional arguments "
                 "(5 given)", [19]),
    "missing by keyword": (O, (), dict(size=SIZE, radius=3, color=RGB), TypeError,
                           "_create_outlined_rounded_rect_sdf() takes exactly 4 positional "
                           "arguments (2 given)", [19]),
    "unexpected keyword": (F, (SIZE, 3, RGB), dict(colour=RGB), TypeError,
                           "_create_rounded_rect_surface_optimized() got an unexpected keyword "
                           "argument 'colour'", [75]),
    "multiple values": (O, (SIZE, 3, 1.0, RGB), dict(size=SIZE), TypeError,
                        "_create_outlined_rounded_rect_sdf() got multiple values for keyword "
                        "argument 'size'", [19]),
    "keyword __eq__ raises": (F, (SIZE,), {EqRaises("radius"): 3, "color": RGB}, Boom,
                              "__eq__", [75]),
    # radius and width
    "radius str": (F, (SIZE, "3", RGB), {}, TypeError, "an integer is required", [77]),
    "radius over 32 bits": (O, (SIZE, 2**31, 1.0, RGB), {}, OverflowError,
                            "value too large to convert to int", [21]),
    "radius over 64 bits": (F, (SIZE, 2**64, RGB), {}, OverflowError,
                            "Python int too large to convert to C long", [77]),
    "radius __int__ raises": (O, (SIZE, IntRaises(), 1.0, RGB), {}, Boom, "__int__", [21]),
    "radius __int__ str": (F, (SIZE, IntReturnsStr(), RGB), {}, TypeError,
                           "__int__ returned non-int (type str)", [77]),
    "width str": (O, (SIZE, 3, "1", RGB), {}, TypeError, "must be real number, not str", [21]),
    "width __float__ raises": (O, (SIZE, 3, FloatRaises(), RGB), {}, Boom, "__float__", [21]),
    "size list": (F, ([10, 6], 3, RGB), {}, TypeError,
                  "Argument 'size' has incorrect type (expected tuple, got list)", []),
    "color list": (O, (SIZE, 3, 1.0, [1, 2, 3]), {}, TypeError,
                   "Argument 'color' has incorrect type (expected tuple, got list)", []),
    # size items
    "size None": (F, (None, 3, RGB), {}, TypeError,
                  "'NoneType' object is not subscriptable", [75, 78]),
    "size item str": (O, (("x", 6), 3, 1.0, RGB), {}, ValueError,
                      "invalid literal for int() with base 10: 'x'", [19, 22]),
    "size item over 32 bits": (F, ((10, 2**40), 3, RGB), {}, OverflowError,
                               "value too large to convert to int", [75, 79]),
    "size item __int__ raises": (O, ((10, IntRaises()), 3, 1.0, RGB), {}, Boom, "__int__",
                                 [19, 23]),
    "size empty": (F, ((), 3, RGB), {}, IndexError, "tuple index out of range", [75, 78]),
    "size short": (O, ((10,), 3, 1.0, RGB), {}, IndexError, "tuple index out of range",
                   [19, 23]),
    # colour items
    "color None": (F, (SIZE, 3, None), {}, TypeError,
                   "object of type 'NoneType' has no len()", [75, 90]),
    "color None, outline": (O, (SIZE, 3, 1.0, None), {}, TypeError,
                            "object of type 'NoneType' has no len()", [19, 38]),
    "alpha str": (O, (SIZE, 3, 1.0, (1, 2, 3, "4")), {}, TypeError, "an integer is required",
                  [19, 38]),
    "alpha over 32 bits": (F, (SIZE, 3, (1, 2, 3, 2**33)), {}, OverflowError,
                           "value too large to convert to int", [75, 90]),
    "red too large": (F, (SIZE, 3, (256, 0, 0)), {}, OverflowError,
                      "value too large to convert to npy_uint8", [75, 102]),
    "green negative": (O, (SIZE, 3, 1.0, (0, -1, 0)), {}, OverflowError,
                       "can't convert negative value to npy_uint8", [19, 40]),
    "blue __int__ raises": (F, (SIZE, 3, (0, 0, IntRaises())), {}, Boom, "__int__", [75, 104]),
    "blue beyond unsigned long": (O, (SIZE, 3, 1.0, (0, 0, 2**70)), {}, OverflowError,
                                  "Python int too large to convert to C unsigned long",
                                  [19, 41]),
    "red beyond long": (F, (SIZE, 3, (2**63, 0, 0)), {}, OverflowError,
                        "value too large to convert to npy_uint8", [75, 102]),
    "color empty": (O, (SIZE, 3, 1.0, ()), {}, IndexError, "tuple index out of range",
                    [19, 39]),
    "color short": (F, (SIZE, 3, (1, 2)), {}, IndexError, "tuple index out of range",
                    [75, 104]),
}


def call(case):
    which, args, kwargs = FAILURES[case][:3]
    return FUNCS[which](*args, **kwargs)


def watched(case):
    """The argument objects of a case and the objects inside them."""
    which, args, kwargs = FAILURES[case][:3]
    objects = [*args, *kwargs.keys(), *kwargs.values()]
    for obj in list(objects):
        if type(obj) is tuple:
            objects.extend(obj)
    return objects


@pytest.mark.parametrize("case", FAILURES)
def test_failure_report(case):
    which, _, _, exc_type, message, lines = FAILURES[case]
    with pytest.raises(exc_type) as info:
        call(case)
    assert type(info.value) is exc_type
    assert str(info.value) == message
    assert module_entries(info.value) == [(NAMES[which], line) for line in lines]


@pytest.mark.parametrize("case", FAILURES)
def test_failure_leaves_nothing(case):
    which, _, _, exc_type, message, _ = FAILURES[case]
    assert_no_leak(raises(exc_type, message, call, case), watched(case))


def test_keyword_name_not_a_string():
    args = (SIZE, 3, RGB, 5)
    with pytest.raises(TypeError) as info:
        vectorcall(filled, args, ("radius", "color", 7))
    assert str(info.value) == "_create_rounded_rect_surface_optimized() keywords must be strings"
    assert module_entries(info.value) == [(FILLED, 75)]

    key = 12345678901234567890  # a mortal object, so its count shows a leak
    assert_no_leak(raises(TypeError, "_create_outlined_rounded_rect_sdf() keywords must be strings",
                          vectorcall, outline, (SIZE, 3, 1.0, RGB), (key,)),
                   [key, SIZE, RGB])


def test_warning_raised_as_error_leaves_nothing():
    radius = IntReturnsSubclass()
    text = ("__int__ returned non-int (type MyInt).  The ability to return an instance of a "
            "strict subclass of int is deprecated, and may be removed in a future version of "
            "Python.")
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        assert_no_leak(raises(DeprecationWarning, text, filled, SIZE, radius, RGB), [radius])


SUCCESSES = {
    "filled": lambda: filled(SIZE, 3, RGBA),
    "filled, small radius fills": lambda: filled(SIZE, 0, RGBA),
    "filled, zero alpha": lambda: filled(SIZE, 3, (999, 0, 0, 0)),
    "filled, keywords": lambda: filled(color=RGB, radius=3, size=SIZE),
    "filled, empty surface": lambda: filled((0, 6), 3, RGB),
    "outline": lambda: outline(SIZE, 3, 2.0, RGBA),
    "outline, keywords": lambda: outline(width=2, color=RGB, size=SIZE, radius=3),
    "outline, empty surface": lambda: outline((10, 0), 3, 1.0, RGB),
    "converted items": lambda: outline((10.9, "6"), 2.9, MyInt(2), (12.7, True, MyInt(3), 9.5)),
    "__int__ returns a subclass": lambda: filled(SIZE, IntReturnsSubclass(), RGB),
}


@pytest.mark.parametrize("case", SUCCESSES)
def test_success_leaves_nothing(case):
    scenario = SUCCESSES[case]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        surface = scenario()
        assert isinstance(surface, pygame.Surface)
        # Nothing of the module holds the surface or any buffer over it.
        assert not surface.get_locked()
        assert surface.get_locks() == ()
        assert sys.getrefcount(surface) == 2
        del surface
        assert_no_leak(scenario, [SIZE, RGB, RGBA])


def test_the_check_catches_leaks():
    kept = []
    with pytest.raises(AssertionError, match="allocated blocks grew"):
        assert_no_leak(lambda: kept.append(object()))

    obj = object()
    incref = ctypes.pythonapi.Py_IncRef
    incref.argtypes = [ctypes.py_object]
    with pytest.raises(AssertionError, match="reference counts changed"):
        assert_no_leak(lambda: incref(obj), [obj], calls=10, rounds=2)
