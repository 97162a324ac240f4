"""Many subprocesses started together, one per named case, so a table of slow cases costs the
time of its slowest; each test collects its own. Whatever is still running at the end is killed."""

from __future__ import annotations

import contextlib
import subprocess
from collections.abc import Iterator, Mapping, Sequence


@contextlib.contextmanager
def started(commands: Mapping[str, Sequence[str]], **popen) -> Iterator[dict[str, subprocess.Popen]]:
    options = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, "text": True, **popen}
    processes = {}
    try:
        for name, command in commands.items():
            processes[name] = subprocess.Popen(list(command), **options)
        yield processes
    finally:
        for process in processes.values():
            if process.poll() is None:
                process.kill()
            process.wait()
            # A case no test collected (skipped, or run by another worker) leaves its pipes.
            for pipe in (process.stdout, process.stderr):
                if pipe is not None:
                    pipe.close()
