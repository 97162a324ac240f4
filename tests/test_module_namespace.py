"""What importing the module gives: its namespace, the function objects and their code."""
import importlib
import inspect
import pickle
import sys
import types

import pytest

from vestra_ui.fast.shapes import fast_shapes

from entries import MODULE, SOURCE_FILE

OUTLINE = fast_shapes._create_outlined_rounded_rect_sdf
FILLED = fast_shapes._create_rounded_rect_surface_optimized

FUNCTIONS = [
    # function, parameters, first line, location table length, body lines
    (OUTLINE, ("size", "radius", "width", "color"), 19, 493, range(20, 42)),
    (FILLED, ("size", "radius", "color"), 75, 461, range(76, 105)),
]


def test_namespace_holds_the_bound_names():
    import numpy
    import pygame

    ns = vars(fast_shapes)
    assert ns["pygame"] is pygame
    assert ns["np"] is numpy
    assert ns["__test__"] == {}
    assert ns["__builtins__"] is importlib.import_module("builtins")
    assert fast_shapes.__doc__ is None
    assert fast_shapes.__name__ == MODULE
    assert fast_shapes.__package__ == "vestra_ui.fast.shapes"
    assert fast_shapes.__spec__.name == MODULE
    assert fast_shapes.__file__ == fast_shapes.__spec__.origin
    assert "__path__" not in ns
    public = {name for name in ns if not name.startswith("__")}
    assert public == {"pygame", "np", OUTLINE.__name__, FILLED.__name__}


@pytest.mark.parametrize("function, parameters, first_line, table_length, body", FUNCTIONS)
def test_function_attributes(function, parameters, first_line, table_length, body):
    assert type(function) is not types.BuiltinFunctionType
    assert type(function) is not types.FunctionType
    assert function.__qualname__ == function.__name__
    assert function.__module__ == MODULE
    assert function.__doc__ is None
    assert function.__globals__ is vars(fast_shapes)
    assert function.__defaults__ is None
    assert function.__kwdefaults__ is None
    assert function.__closure__ is None
    assert function.__annotations__ == {}
    assert function._is_coroutine is False
    assert function.__reduce__() == function.__name__
    assert function.__name__ in repr(function)

    code = function.__code__
    assert isinstance(code, types.CodeType)
    assert code.co_argcount == len(parameters) == code.co_nlocals
    assert (code.co_posonlyargcount, code.co_kwonlyargcount) == (0, 0)
    assert code.co_varnames == parameters
    assert code.co_flags == 3
    assert code.co_firstlineno == first_line
    assert code.co_name == code.co_qualname == function.__name__
    assert code.co_filename == SOURCE_FILE
    assert code.co_consts == code.co_names == code.co_freevars == code.co_cellvars == ()
    # Made with a stack size of 0, which the interpreter always raises to 1.
    assert code.co_stacksize == 1 and code.co_exceptiontable == b""
    assert len(code.co_linetable) == table_length
    assert {line for _, _, line in code.co_lines() if line is not None} == set(body)

    sig = inspect.signature(function)
    assert tuple(sig.parameters) == parameters
    for p in sig.parameters.values():
        assert p.kind is p.POSITIONAL_OR_KEYWORD
        assert p.default is p.empty and p.annotation is p.empty


@pytest.mark.parametrize("function", [OUTLINE, FILLED])
def test_function_pickles_as_a_reference(function):
    assert pickle.loads(pickle.dumps(function)) is function


def test_function_attribute_dictionary_is_writable():
    OUTLINE.__dict__["marker"] = 1
    try:
        assert OUTLINE.marker == 1
    finally:
        del OUTLINE.marker
    assert OUTLINE.__dict__ == {}


def test_function_binds_as_a_method():
    class Holder:
        draw = FILLED

    holder = Holder()
    bound = holder.draw
    assert isinstance(bound, types.MethodType)
    assert bound.__self__ is holder and bound.__func__ is FILLED
    assert Holder.draw is FILLED
    # The instance becomes `size`, which the binding then refuses as not a tuple.
    with pytest.raises(TypeError, match="Argument 'size' has incorrect type"):
        holder.draw(3, (1, 2, 3))


def test_reimport_returns_the_same_initialised_module():
    fast_shapes.caller_marker = "kept"
    try:
        del sys.modules[MODULE]
        again = importlib.import_module(MODULE)
        assert again is fast_shapes
        assert again.caller_marker == "kept"
        assert sys.modules[MODULE] is fast_shapes
        assert importlib.reload(fast_shapes) is fast_shapes
    finally:
        sys.modules[MODULE] = fast_shapes
        del fast_shapes.caller_marker


def test_module_namespace_is_looked_up_at_each_call():
    import pygame

    class Refusing:
        class surfarray:  # never reached
            pass

        @staticmethod
        def Surface(size, flags):
            raise RuntimeError(f"refused {size} {flags}")

        SRCALPHA = 7

    fast_shapes.pygame = Refusing
    try:
        with pytest.raises(RuntimeError, match=r"refused \(4, 5\) 7"):
            FILLED((4, 5), 1, (1, 2, 3))
        del fast_shapes.pygame
        with pytest.raises(NameError, match="^name 'pygame' is not defined$"):
            OUTLINE((4, 5), 1, 1.0, (1, 2, 3))
    finally:
        fast_shapes.pygame = pygame


CODE_OBJECT_TOOLS = """
import dis, io, json, sys, types
from vestra_ui.fast.shapes import fast_shapes

results = {}
for function in (fast_shapes._create_outlined_rounded_rect_sdf,
                 fast_shapes._create_rounded_rect_surface_optimized):
    code = function.__code__
    args = list(range(code.co_argcount))
    listing = io.StringIO()
    dis.dis(code, file=listing)

    traced = []
    def tracer(frame, event, arg):
        if frame.f_code is code:
            traced.append((event, frame.f_lineno))
        return tracer
    sys.settrace(tracer)
    returned = types.FunctionType(code, {})(*args)
    sys.settrace(None)

    mon = sys.monitoring
    events = []
    mon.use_tool_id(mon.DEBUGGER_ID, "test")
    for event in (mon.events.PY_START, mon.events.LINE, mon.events.PY_RETURN):
        mon.register_callback(mon.DEBUGGER_ID, event,
                              lambda code_, *rest, e=event: events.append(e) if code_ is code else None)
    mon.set_local_events(mon.DEBUGGER_ID, code,
                         mon.events.PY_START | mon.events.LINE | mon.events.PY_RETURN)
    monitored = types.FunctionType(code, {})(*args)
    mon.set_local_events(mon.DEBUGGER_ID, code, 0)
    mon.free_tool_id(mon.DEBUGGER_ID)

    results[code.co_name] = dict(
        listing=listing.getvalue(), traced=traced, returned=returned, monitored=monitored,
        events=events, fields=[code.co_stacksize, len(code.co_linetable), code.co_consts,
                               code.co_flags])
print(json.dumps(results))
"""


def test_code_objects_run_under_the_interpreters_tools():
    """dis, sys.settrace, sys.monitoring and a function made from the code object all see a
    valid body; run in a process of its own, since a bad body crashes the interpreter."""
    import json
    import subprocess

    done = subprocess.run([sys.executable, "-c", CODE_OBJECT_TOOLS], capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    results = json.loads(done.stdout)
    for function, parameters, first_line, table_length, body in FUNCTIONS:
        got = results[function.__name__]
        assert got["fields"] == [1, table_length, [], 3]
        # The body returns its first argument, which is 0 here.
        assert got["returned"] == got["monitored"] == 0
        assert "RETURN_VALUE" in got["listing"] and "(size)" in got["listing"]
        # Its three instructions sit on the first three body lines; RESUME reports no line.
        line = first_line + 1
        assert got["traced"] == [["call", line], ["line", line + 1], ["line", line + 2],
                                 ["return", line + 2]]
        events = sys.monitoring.events
        assert got["events"] == [events.PY_START, events.LINE, events.LINE, events.PY_RETURN]
