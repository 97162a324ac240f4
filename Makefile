# Set-up and checks. `make test` and `make demo` work from a fresh clone: they create the
# virtual environment with Python 3.13 (PYTHON_VERSION), install the package editable and run.
# VENV and BUILD_DIR may be overridden to keep several environments side by side.
PYTHON_VERSION ?= 3.13
VENV      ?= .venv
BUILD_DIR ?= build/$(notdir $(VENV))
PYGAME    ?= pygame
PY        := $(VENV)/bin/python
STAMP     := $(VENV)/.installed-$(PYGAME)
# The suite runs on every core (pytest-xdist). The tests of a module that share a module-scoped
# fixture (a table of processes started together) go to one worker: tests/conftest.py groups them.
# PYTEST_JOBS=0 runs it in this process alone.
PYTEST_JOBS ?= auto
PYTEST_PARALLEL := -n $(PYTEST_JOBS) --dist loadgroup
# Without a display (CI, a terminal on a server) SDL gets its dummy video driver; with one, the
# demo's --show opens a real window.
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
export SDL_VIDEODRIVER ?= dummy
endif
export PYGAME_HIDE_SUPPORT_PROMPT ?= 1

.PHONY: install test clean

install: $(STAMP)

$(VENV)/bin/python:
	@py=$$(sh tools/find-python.sh $(PYTHON_VERSION)) || exit 1; \
	echo "Creating $(VENV) with $$py"; \
	"$$py" -m venv $(VENV)

# Editable install: the extension is rebuilt on import whenever a source changes, so the
# build tools live in the environment and build isolation is off.
$(STAMP): $(VENV)/bin/python pyproject.toml
	$(PY) -m pip install --quiet --upgrade pip
	$(PY) -m pip install --quiet "meson-python>=0.18,<0.23" "meson>=1.4" ninja "numpy>=2.0,<3"
	$(PY) -m pip install --quiet --no-build-isolation \
		-Cbuild-dir=$(BUILD_DIR) -e ".[test,$(PYGAME)]"
	rm -f $(VENV)/.installed-*
	touch $@

test: $(STAMP)
	$(PY) -m pytest $(PYTEST_PARALLEL) $(PYTEST_ARGS)

clean:
	rm -rf build dist .venv* .pytest_cache .hypothesis

# Further targets (benchmarks, sanitizers, demo) live in their own files.
-include mk/*.mk
