"""The demo command's own refusals, and the video driver the Makefile picks for it."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from vestra_ui.fast.shapes import __main__ as demo

ROOT = Path(__file__).parent.parent


@pytest.mark.parametrize("scale", ["2.5", "two", "0", "17"])
def test_a_bad_scale_is_refused_with_the_rule_not_a_function_name(capsys, scale):
    with pytest.raises(SystemExit):
        demo.main(["--scale", scale])
    err = capsys.readouterr().err
    assert f"argument --scale: scale must be a whole number from 1 to 16, got {scale}" in err
    assert "_scale" not in err


# (display variables set, driver the Makefile exports): dummy only where there is no display.
DRIVERS = [({}, "dummy"), ({"DISPLAY": ":0"}, ""), ({"WAYLAND_DISPLAY": "wayland-0"}, "")]


@pytest.mark.skipif(shutil.which("make") is None, reason="needs make")
@pytest.mark.parametrize("display, driver", DRIVERS)
def test_the_makefile_sets_the_dummy_driver_only_without_a_display(display, driver):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    probe = "print-driver:\n\t@echo \"[$$SDL_VIDEODRIVER]\"\n"
    result = subprocess.run(
        ["make", "--no-print-directory", "-s", "-f", "Makefile", "-f", "-", "print-driver"],
        input=probe, capture_output=True, text=True, cwd=ROOT, env=env | display, timeout=60,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == f"[{driver}]"
