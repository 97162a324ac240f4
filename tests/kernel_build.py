"""Building the C++ programs that drive the kernel sources without Python (tests and benchmark).

A program is compiled straight from the kernel sources and its own files with the C++ compiler
(`CXX`, else `c++`), with the bit-exact floating-point flags of the module's build, into
`build/kernel-programs/<hash>/`: the hash covers the compiler, the flags and every source's
bytes (the headers beside the program's files included), so a changed source rebuilds and an
unchanged one costs nothing.

Under the sanitizer run (the ASan runtime preloaded) the program is built with the same
sanitizers, and the compiler itself is run without the preload.
"""

from __future__ import annotations

import hashlib
import os
import shutil
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KERNELS = ROOT / "src" / "vestra_ui" / "fast" / "shapes" / "kernels"
OUT = ROOT / "build" / "kernel-programs"
EXACT = ["-std=c++20", "-ffp-contract=off", "-fno-fast-math"]
SANITIZE = ["-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-fno-omit-frame-pointer"]


def sanitizing() -> bool:
    return "libasan" in os.environ.get("LD_PRELOAD", "")


def compiler_env() -> dict[str, str]:
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def build(main: Path | list[Path], name: str, flags: list[str]) -> Path:
    """The program made of the kernel sources and `main` (one file or several), built once per
    set of inputs."""
    mains = [main] if isinstance(main, Path) else list(main)
    cxx = os.environ.get("CXX", "c++")
    if shutil.which(cxx) is None:
        raise FileNotFoundError(f"no C++ compiler: {cxx}")
    flags = EXACT + flags + (SANITIZE if sanitizing() else [])
    sources = sorted(KERNELS.rglob("*.cpp")) + mains
    key = hashlib.sha256()
    version = subprocess.run([cxx, "--version"], capture_output=True, text=True, env=compiler_env())
    for part in [cxx, version.stdout, *flags]:
        key.update(part.encode() + b"\0")
    for path in sorted(KERNELS.rglob("*.[ch]pp")) + mains + sorted(mains[0].parent.glob("*.hpp")):
        key.update(str(path.relative_to(KERNELS) if path.is_relative_to(KERNELS) else path.name).encode() + b"\0" + path.read_bytes() + b"\0")
    target = OUT / key.hexdigest()[:16] / name
    if target.exists():
        return target
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_suffix(f".{os.getpid()}.tmp")
    command = [cxx, *flags, f"-I{KERNELS}", *map(str, sources), "-o", str(partial)]
    done = subprocess.run(command, capture_output=True, text=True, env=compiler_env())
    if done.returncode != 0:
        raise RuntimeError(f"building {name} failed:\n{' '.join(command)}\n{done.stderr}")
    partial.replace(target)  # atomic: a parallel build of the same inputs gives the same file
    return target
