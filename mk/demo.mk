# The demo gallery, type checking, and the test suite under pygame-ce.

.PHONY: demo typecheck test-pygame-ce pygame-parity

DEMO_ARGS ?=

demo: $(STAMP)
	$(PY) -m vestra_ui.fast.shapes $(DEMO_ARGS)

# mypy and basedpyright come from the `typecheck` extra, read from pyproject.toml so that its pin lives in one place;
# installing only the extra leaves the editable build untouched.
TYPECHECK_STAMP := $(VENV)/.typecheck
README_EXAMPLES := $(BUILD_DIR)/readme-examples

$(TYPECHECK_STAMP): $(STAMP) pyproject.toml
	$(PY) -m pip install --quiet $$($(PY) -c 'import tomllib; \
		print(" ".join(tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["typecheck"]))')
	touch $@

# The package is checked from src (the editable install's import hook is invisible to the
# checkers), and each Python example of the README as a file of its own against it, with mypy and
# with basedpyright (pyright's checker, Node.js included in its wheels). tests/typing holds calls
# the stubs must accept and calls they must refuse.
TYPECHECK_PATHS := src/vestra_ui $(README_EXAMPLES) tests/typing
typecheck: $(TYPECHECK_STAMP)
	rm -rf $(README_EXAMPLES) && mkdir -p $(README_EXAMPLES)
	$(PY) -c 'import pathlib, re, sys; \
		blocks = re.findall(r"```python\n(.*?)```", pathlib.Path("README.md").read_text(), re.S); \
		[pathlib.Path(sys.argv[1], f"example_{i}.py").write_text(b) for i, b in enumerate(blocks)]' $(README_EXAMPLES)
	MYPYPATH=src $(PY) -m mypy --strict --cache-dir $(BUILD_DIR)/.mypy_cache $(TYPECHECK_PATHS)
	$(VENV)/bin/basedpyright $(TYPECHECK_PATHS)

# pygame and pygame-ce both install the `pygame` package, so pygame-ce gets an environment of its own.
test-pygame-ce:
	$(MAKE) test VENV=.venv-ce PYGAME=pygame-ce

# The gallery without its text (fonts differ between the two) must come out pixel for pixel the same
# under pygame and pygame-ce: the module's surfaces and pygame's blending of them onto the tiles.
PARITY_DIR := build/parity

pygame-parity:
	@mkdir -p $(PARITY_DIR)
	$(MAKE) demo DEMO_ARGS="--no-labels -o $(PARITY_DIR)/pygame.png"
	$(MAKE) demo VENV=.venv-ce PYGAME=pygame-ce DEMO_ARGS="--no-labels -o $(PARITY_DIR)/pygame-ce.png"
	$(PY) -c 'import sys, pygame; a, b = (pygame.image.tobytes(pygame.image.load(p), "RGB") for p in sys.argv[1:]); \
		sys.exit(0 if a == b else "the gallery differs between pygame and pygame-ce")' \
		$(PARITY_DIR)/pygame.png $(PARITY_DIR)/pygame-ce.png
