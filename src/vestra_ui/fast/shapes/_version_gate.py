"""What stands in for `fast_shapes` and `_public` on Python versions they are not built for.

Both native modules are tied to CPython 3.13's internals and are built for it alone; `draw` is
built for every supported version. Elsewhere importing either module raises ImportError, and
the public functions raise RuntimeError, each saying that it needs CPython 3.13.
"""

from __future__ import annotations

import sys
from collections.abc import Sequence
from importlib.abc import MetaPathFinder
from importlib.machinery import ModuleSpec
from types import ModuleType
from typing import NoReturn

PACKAGE = __name__.rpartition(".")[0]
NATIVE_MODULES = frozenset(f"{PACKAGE}.{name}" for name in ("fast_shapes", "_public"))


def needs_cpython_313(what: str) -> str:
    running = f"{sys.implementation.name} {sys.version_info[0]}.{sys.version_info[1]}"
    return (f"{what} needs CPython 3.13 (it is built for that version only); this is {running}. "
            f"{PACKAGE}.draw works on every supported version.")


class _NotBuilt(MetaPathFinder):
    """Answers an import of either native module with the ImportError that explains its absence."""

    def find_spec(self, fullname: str, path: Sequence[str] | None,
                  target: ModuleType | None = None) -> ModuleSpec | None:
        if fullname in NATIVE_MODULES:
            raise ImportError(needs_cpython_313(fullname), name=fullname)
        return None


# Ahead of every other finder, once, so that an editable install's finder cannot answer first.
if not any(isinstance(finder, _NotBuilt) for finder in sys.meta_path):
    sys.meta_path.insert(0, _NotBuilt())


def rounded_rect(*args: object, **kwargs: object) -> NoReturn:
    raise RuntimeError(needs_cpython_313(f"{PACKAGE}.rounded_rect"))


def rounded_rect_outline(*args: object, **kwargs: object) -> NoReturn:
    raise RuntimeError(needs_cpython_313(f"{PACKAGE}.rounded_rect_outline"))
