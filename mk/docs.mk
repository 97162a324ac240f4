# The documentation's pictures and examples, and the package's typed face.
#
# `make docs` draws the pictures of README.md and docs/api.md into docs/images/ with the package
# itself (tools/render_docs.py); tests/test_docs.py fails while a committed picture differs from
# what the package draws. `make typecheck-docs` checks the Python examples of docs/*.md as
# mk/demo.mk checks the README's. `make verifytypes` asks pyright whether every symbol the
# package exports has a known type, starting from the top package's py.typed; it reads the
# package from src (the editable install's import hook is invisible to it) with this
# environment's Python, and ignores what other packages leave untyped. `make typecheck` runs both.

.PHONY: docs typecheck-docs verifytypes

docs: $(STAMP)
	$(PY) tools/render_docs.py docs/images

# TYPECHECK_STAMP comes from mk/demo.mk, which make reads before this file.
DOCS_EXAMPLES := $(BUILD_DIR)/docs-examples

typecheck-docs: $(TYPECHECK_STAMP)
	rm -rf $(DOCS_EXAMPLES) && mkdir -p $(DOCS_EXAMPLES)
	$(PY) -c 'import pathlib, re, sys; \
		blocks = [b for page in sorted(pathlib.Path("docs").glob("*.md")) \
		          for b in re.findall(r"```python\n(.*?)```", page.read_text(), re.S)]; \
		[pathlib.Path(sys.argv[1], f"example_{i}.py").write_text(b) for i, b in enumerate(blocks)]' $(DOCS_EXAMPLES)
	MYPYPATH=src $(PY) -m mypy --strict --cache-dir $(BUILD_DIR)/.mypy_cache $(DOCS_EXAMPLES)
	$(VENV)/bin/basedpyright $(DOCS_EXAMPLES)

verifytypes: $(TYPECHECK_STAMP)
	PYTHONPATH=src $(VENV)/bin/basedpyright --pythonpath $(PY) --ignoreexternal --verifytypes vestra_ui

typecheck: typecheck-docs verifytypes
